// The group whose members may open a device file: the group a user can join to be allowed the device.
#pragma once
#include <optional>
#include <string>

namespace platform {

// The file's owning group, by name (or number when the group database has no name for it), when that
// group may both read and write the file and is not root; nothing otherwise, or when the file cannot be
// examined. Joining root's group is never the answer, and a group that may only read does not help.
std::optional<std::string> GroupWithAccess(const std::string& path);

}  // namespace platform
