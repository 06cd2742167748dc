#include "shop/doctor/posix/udev_target.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <optional>

#include "platform/posix/sysfs_port.h"

namespace shop::doctor {

RuleTarget RuleTargetOf(const std::string& path, const platform::FileTree& tree) {
  std::optional<platform::TtyFacts> tty;
  if (const std::optional<struct stat> st = tree.Stat(path); st && S_ISCHR(st->st_mode)) {
    tty = platform::TtyOfDevice(tree, ::major(st->st_rdev), ::minor(st->st_rdev));
  }
  // Without a device number sysfs knows, the name the path leads to is the kernel's name.
  const std::string name = std::filesystem::path(tree.Canonical(path).value_or(path)).filename().string();
  if (!tty && !name.empty() && tree.Exists("/sys/class/tty/" + name)) tty = platform::ReadTtyEntry(tree, "/sys/class/tty/" + name);
  if (!tty) return {{}, {}, name};
  return {tty->vendorId, tty->productId, tty->name};
}

}  // namespace shop::doctor
