// The narrow interface through which the serial port class reaches a device: open, configure, modem lines,
// read with a deadline, write, flush input, is-RS-232, close; every failure is one SerialError. Each
// operating system has its real device in its own folder (platform/posix/serial_termios.h); the fake device
// (testing/serial/fake_serial_device.h) carries a scripted peer for protocol tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/line_settings.h"
#include "platform/serial_error.h"

namespace platform {

class Clock;

// What a read delivered: the bytes that arrived (kept in the caller's buffer) and why it stopped short,
// if it did. error is kNone exactly when every byte asked for arrived.
struct [[nodiscard]] ReadResult {
  std::size_t count = 0;
  SerialError error = SerialError::kNone;

  bool operator==(const ReadResult&) const = default;
};

// Whether a device is a serial port (an RS-232 line) or something else behind a terminal interface.
enum class SerialCheck { kYes, kNo, kCannotTell };

// Another program that has a device open.
struct Holder {
  int pid = 0;
  std::string name;  // the program's name from its command line (else the system's short one); may be empty

  bool operator==(const Holder&) const = default;
};

// A lock file that keeps a port closed, beyond the pid it names.
struct LockFileFacts {
  bool unknownOwner = false;  // no regular file (a FIFO, a link, a folder), or one being taken over
  bool stale = false;         // its pid has ended, but this user may not remove it
  std::string user;           // who owns the file

  bool operator==(const LockFileFacts&) const = default;
};

// What a device knows about its last failure beyond the error value, for the operator's cause line.
struct FailureCause {
  std::vector<Holder> holders;  // kBusy: other programs that have the device open
  int lockPid = 0;              // kBusy: the process that a lock file names (running, unless stale)
  std::string setting;          // kUnsupported: the line setting the device did not take, as "stop bits: 2 asked, 1 kept"
  LockFileFacts lockFile;       // kBusy by a lock file: what else is known of it

  bool operator==(const FailureCause&) const = default;
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the device exclusively: kBusy while another program has it open or a lock file names a running
  // process (LastCause says which), kNotATerminal for anything that is no terminal.
  virtual SerialError Open(const std::string& path) = 0;
  // Closes the device. The device counts as closed afterwards, even when the close itself failed.
  virtual SerialError Close() = 0;
  virtual bool IsOpen() const = 0;

  // Raw mode, no flow control, the given speed and frame; kUnsupported when the device did not take them
  // all (LastCause names the setting).
  virtual SerialError Configure(const LineSettings& settings) = 0;
  // Drives DTR and RTS; devices without modem lines accept the call.
  virtual SerialError SetModemLines(bool dtr, bool rts) = 0;

  // Reads up to n bytes, returning once n arrived or timeoutMs passed (a total timeout, not per byte).
  // A short read ends with kTimeout, or with the device failure that ended it.
  virtual ReadResult Read(std::uint8_t* buf, std::size_t n, std::uint32_t timeoutMs) = 0;
  // Sends all n bytes.
  virtual SerialError Write(const std::uint8_t* buf, std::size_t n) = 0;
  // Drops everything received and not yet read.
  virtual SerialError FlushInput() = 0;

  // kCannotTell when the device is not open or does not answer.
  virtual SerialCheck IsSerialPort() = 0;

  // errno of the last failed operation, 0 if none or if the failure had no operating-system cause.
  virtual int LastErrno() const = 0;
  // The cause of the last failed Open or Configure, as far as the device can tell; empty otherwise.
  virtual FailureCause LastCause() const { return {}; }
};

// The operating system's own serial device, whose reads wait on the given clock's deadlines.
std::unique_ptr<SerialDevice> MakeSystemDevice(Clock& clock);

}  // namespace platform
