/*
 * Two stateless switches: one sorts errno values into the few failures callers act on, the other
 * words those for messages.
 */
#include "platform/serial_error.h"

#include <cerrno>

namespace platform {

const char* Describe(SerialError error) {
  switch (error) {
    case SerialError::kNone: return "no error";
    case SerialError::kNotFound: return "no such device";
    case SerialError::kBusy: return "device busy";
    case SerialError::kDenied: return "permission denied";
    case SerialError::kNotATerminal: return "not a terminal";
    case SerialError::kUnsupported: return "unsupported setting";
    case SerialError::kTimeout: return "timed out";
    case SerialError::kHungUp: return "line hung up";
    case SerialError::kIo: return "input/output error";
  }
  // Reached only by a value outside the enum; without a default, compilers can warn of a missing
  // case.
  return "unknown error";
}

SerialError SerialErrorOfErrno(int err) {
  switch (err) {
    case 0: return SerialError::kNone;
    case ENOENT:
    case ENODEV:
    case ENXIO: return SerialError::kNotFound;
    case EBUSY:
    // Equals EAGAIN on Linux, so read and write loops must handle "nothing yet" before mapping
    // errno.
    case EWOULDBLOCK: return SerialError::kBusy;
    case EACCES:
    case EPERM: return SerialError::kDenied;
    case ENOTTY: return SerialError::kNotATerminal;
    case EINVAL: return SerialError::kUnsupported;
    case ETIMEDOUT: return SerialError::kTimeout;
    // EIO lands here too, so a device that detects a hang-up must pass kHungUp itself.
    default: return SerialError::kIo;
  }
}

}  // namespace platform
