// Ports on Windows are COM names: COM7, 7 and \\.\COM12 all name a port by its number. Windows opens a
// port for one program at a time and does not say which program has it.
#include "shop/port_os.h"

#include "platform/port_map.h"
#include "platform/windows_answers.h"

namespace shop::port_os {

platform::PortInfo PortOfName(const std::string& port) {
  if (const int number = platform::windows::ComNumberOf(port); number != 0) {
    return platform::PortInfo{number, platform::PortPath(number), "", "", 0, "", ""};  // a pin of the number still wins
  }
  if (port.find_first_of("/\\") == std::string::npos) return {};
  return platform::MachinePorts().PortFor(port);
}

// Windows keeps no kernel console on a COM port.
std::string NotForRadioText(const std::string& /*path*/) { return {}; }

std::string BusyText(const std::string& path, const platform::FailureCause& /*cause*/) {
  return path + " is in use by another program: close the other program (a terminal, another updater) and " +
         "run the write again";
}

std::string DeniedText(const std::string& path) {
  return "permission denied on " + path + ": the port's driver refused this user; ask the machine's administrator";
}

}  // namespace shop::port_os
