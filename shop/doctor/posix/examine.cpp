// The doctor on Linux: every file is read under --sysroot or HLX520_SYSROOT (or /), so a copy of another
// machine's files, or a test's fixture tree, is examined as that machine.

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
  return platform::doctor::PortOfNumber(root, ResolvePort(port));
}

}  // namespace

Examination Examine(const std::string& port, const std::string& sysroot) {
  const platform::doctor::RootChoice choice = platform::doctor::ChooseSystemRoot(sysroot);
  const std::string& root = choice.root;
  const std::string path = port.empty() ? std::string() : DeviceOf(port, root);
  if (!port.empty() && path.empty()) {
    return {{{port, "device", Status::kFail, "no port has the number " + port + " now",
              "plug the cable in, or run hlx520-flash ports for the numbers there are"}},
            "linux", root, "", choice.note};
  }
  return {CheckLinux(platform::doctor::ReadLinuxFacts(root, path)), "linux", root, path, choice.note};
}

}  // namespace shop::doctor
