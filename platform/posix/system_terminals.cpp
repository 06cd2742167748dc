#include "platform/posix/system_terminals.h"

namespace platform {
namespace {
// Linux's fixed numbers: major 4 minors 0-63 are the virtual terminals (64 on are the 8250 serial ports);
// major 5 minors 0, 1 and 2 are the controlling terminal, the console and the multiplexer.
constexpr unsigned kVirtualTerminalMajor = 4;
constexpr unsigned kVirtualTerminals = 64;
constexpr unsigned kAlternateTtyMajor = 5;
constexpr unsigned kPtmxMinor = 2;
}  // namespace

bool IsSystemTerminal(DeviceNumber device) {
  if (device.major == kVirtualTerminalMajor) return device.minor < kVirtualTerminals;
  return device.major == kAlternateTtyMajor && device.minor <= kPtmxMinor;
}

}  // namespace platform
