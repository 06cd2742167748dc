// The group that owns a device file: the group a user must join to be allowed to open the device.
#pragma once
#include <optional>
#include <string>

namespace platform {

// The group's name, or its number when the group database has no name for it; nothing when the file
// cannot be examined.
std::optional<std::string> OwningGroup(const std::string& path);

}  // namespace platform
