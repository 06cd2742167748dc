// The failures of a serial device, one value for each thing a caller does differently about them. The
// operating system's own cause stays available through SerialDevice::LastErrno() for diagnostics.
#pragma once

namespace platform {

enum class [[nodiscard]] SerialError {
  kNone,
  kNotFound,        // no device at that path (or it went away)
  kBusy,            // another program holds the port
  kDenied,          // this user may not open it
  kNotATerminal,    // the path is no serial line at all
  kUnsupported,     // the device cannot take these line settings
  kTimeout,         // fewer bytes than asked for arrived in time, or a write made no progress
  kHungUp,          // the far end closed the line
  kIo,              // any other device failure
};

// A short, lower-case description of the failure, for messages and logs.
const char* Describe(SerialError error);

// The failure an errno value stands for; kNone for 0.
SerialError SerialErrorOfErrno(int err);

}  // namespace platform
