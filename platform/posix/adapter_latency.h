// What the termios device changes on a USB adapter so that a one-byte answer is not held back, and how it
// puts that back. FTDI adapters keep a short answer for their latency timer (16 ms by default); the Write is
// stop-and-wait, so every exchange would pay it. The driver's low-latency flag (which FTDI's driver turns
// into a 1 ms timer) and the adapter's sysfs latency_timer are lowered while the port is open and restored
// as it closes, on every path, so that no later program finds the adapter changed.
#pragma once
#include <string>

namespace platform {

// The driver's low-latency bit in the serial-information flags (ASYNC_LOW_LATENCY).
inline constexpr int kLowLatencyFlag = 1 << 13;

// How the device reads and writes the driver's serial-information flags (TIOCGSERIAL / TIOCSSERIAL); each
// returns 0 or the errno of the refusal. Plain functions, since an interrupt handler may call them.
struct SerialFlagsAccess {
  int (*get)(int fd, int& flags) = nullptr;
  int (*set)(int fd, int flags) = nullptr;
};

// The kernel's own requests.
SerialFlagsAccess KernelSerialFlags();

// What LowerLatency changed; fixed-size, so that a signal handler can put it back.
struct LatencyChange {
  SerialFlagsAccess access;
  bool flagSet = false;      // the low-latency flag was clear and we set it
  char timerFile[256] = {};  // the latency_timer file we lowered; empty when we did not
  char timerBefore[8] = {};  // its value before, as the file gave it

  bool Changed() const { return flagSet || timerFile[0] != '\0'; }
};

// Sets the low-latency flag and writes 1 into timerFile (the adapter's latency_timer; empty when it has
// none). A driver that refuses the flag (pseudo-terminals answer ENOTTY, some drivers EPERM) and a timer
// file that cannot be written are no errors: the line works either way, only more slowly.
LatencyChange LowerLatency(int fd, const std::string& timerFile, SerialFlagsAccess access);

// Puts back what LowerLatency changed. Only calls that are safe in a signal handler.
void RestoreLatency(int fd, const LatencyChange& change) noexcept;

}  // namespace platform
