// The doctor on Linux: every file is read under HLX520_SYSROOT (or /), so a copy of another machine's
// files, or a test's fixture tree, is examined as that machine.
#include <filesystem>

#include "shop/doctor/examine.h"
#include "shop/port_option.h"
#include "platform/port_map.h"

namespace shop::doctor {
namespace {

// The device a --port value names on the machine under root, as that machine names it; empty for a number
// no port has.
std::string DeviceOf(const std::string& port, const std::string& root) {
  if (root == "/") return platform::PortPath(ResolvePort(port));
  // Under another root a number counts among that machine's ports; a path is that machine's path.
  if (port.find('/') != std::string::npos) return port;
  const int number = ResolvePort(port);
  const std::filesystem::path base(root);
  platform::PortMap there((base / "sys/class/tty").string(), (base / "dev").string());
  const std::string found = number != 0 ? there.PathOf(number) : std::string();
  return found.empty() ? found : "/" + std::filesystem::path(found).lexically_relative(base).string();
}

}  // namespace

Examination Examine(const std::string& port) {
  const std::string root = platform::doctor::SystemRoot();
  const std::string path = port.empty() ? std::string() : DeviceOf(port, root);
  if (!port.empty() && path.empty()) {
    return {{{port, "device", Status::kFail, "no port has the number " + port + " now",
              "plug the cable in, or run hlx520-flash ports for the numbers there are"}},
            "linux", root, ""};
  }
  return {CheckLinux(platform::doctor::ReadLinuxFacts(root, path)), "linux", root, path};
}

}  // namespace shop::doctor
