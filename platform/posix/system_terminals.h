// The system's own terminals, which are character devices with a terminal interface but no serial line:
// the console, the virtual terminals, the controlling terminal and the pseudo-terminal multiplexer. A
// wake-up sent there reaches the operator's screen, or a speed hunt runs on a line with nothing behind it.
#pragma once

namespace platform {

struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
};

// Whether the device number is /dev/tty, /dev/console, /dev/ptmx or a virtual terminal /dev/tty0 to tty63.
bool IsSystemTerminal(DeviceNumber device);

}  // namespace platform
