// The file system as the command line needs it beyond the standard library: the report written whole or
// not at all, whether a folder takes new files, and the device node a port's path leads to.
#pragma once
#include <optional>
#include <string>

namespace cli {

// Writes text to a new file beside path and renames it over path, so a reader sees the old report or the
// whole new one, never a part. False with the reason in error.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

// Whether this process may create files in dir.
bool CanWriteIn(const std::string& dir);

// The device number a path's node carries, and whether it is a character device.
struct DeviceNode {
  unsigned major = 0;
  unsigned minor = 0;
  bool character = false;
};
// Nothing when the path cannot be looked at.
std::optional<DeviceNode> DeviceNodeOf(const std::string& path);

}  // namespace cli
