// The doctor on Windows: the registry, SetupAPI and the configuration manager say what each COM port is.
#include "shop/doctor/examine.h"
#include "shop/port_option.h"
#include "platform/windows_answers.h"

namespace shop::doctor {

Examination Examine(const std::string& port, const std::string& /*sysroot*/) {
  std::string name;
  std::string path;
  if (!port.empty()) {
    const int number = ResolvePort(port);
    name = number != 0 ? "COM" + std::to_string(number) : port;
    path = number != 0 ? platform::windows::ComPath(number) : port;
  }
  return {CheckWindows(platform::doctor::ReadWindowsFacts(name)), "windows", "", path, ""};
}

}  // namespace shop::doctor
