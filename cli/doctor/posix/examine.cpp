// The doctor on Linux: every file is read under HLX520_SYSROOT (or /), so a copy of another machine's
// files, or a test's fixture tree, is examined as that machine.
#include <filesystem>

#include "cli/doctor/examine.h"
#include "cli/port_option.h"
#include "platform/port_map.h"

namespace cli::doctor {

Examination Examine(const std::string& port) {
  const std::string root = platform::doctor::SystemRoot();
  std::string path;
  if (!port.empty() && root == "/") {
    path = platform::PortPath(ResolvePort(port));
  } else if (!port.empty()) {
    // Under another root a number counts among that machine's ports; a path is that machine's path.
    const std::filesystem::path base(root);
    const int number = port.find('/') == std::string::npos ? ResolvePort(port) : 0;
    path = port;
    if (number != 0) {
      platform::PortMap there((base / "sys/class/tty").string(), (base / "dev").string());
      const std::string found = there.PathOf(number);
      path = found.empty() ? port : "/" + std::filesystem::path(found).lexically_relative(base).string();
    }
  }
  if (!port.empty() && path.empty()) path = port;
  return {CheckLinux(platform::doctor::ReadLinuxFacts(root, path)), "linux", root, path};
}

}  // namespace cli::doctor
