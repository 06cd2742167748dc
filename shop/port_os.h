// The operating system's part of --port and of the cause line of a port that does not open: the names it
// gives its ports, and what an operator does about a busy port or a refused permission there. Each system
// has its own in its folder (cli/posix/port_os.cpp).
#pragma once
#include <string>

#include "platform/port_map.h"
#include "platform/serial_device.h"

namespace shop::port_os {

// The COM number and the path a --port value other than a plain number stands for (a device path, a COM
// name); number 0 when it names none. A path that no listed device has is pinned to a new number.
platform::PortInfo PortOfName(const std::string& port);

// Why the port at path is no line for a radio although it opens, as the doctor says it, and what to do
// instead: the kernel's console. Empty for every other port.
std::string NotForRadioText(const std::string& path);

// Why the port at path is busy, and what frees it.
std::string BusyText(const std::string& path, const platform::FailureCause& cause);
// Why this user may not open the port at path, and what grants access.
std::string DeniedText(const std::string& path);

}  // namespace shop::port_os
