// What a udev rule matches the device at a path by, as udev sees that device: the adapter's ids on USB,
// else the kernel's name of the device the path leads to, links followed (a by-id or by-path link is no
// kernel name).
#pragma once
#include <string>

#include "platform/posix/file_tree.h"
#include "shop/doctor/udev_rule.h"

namespace shop::doctor {

RuleTarget RuleTargetOf(const std::string& path, const platform::FileTree& tree = platform::SystemFiles());

}  // namespace shop::doctor
