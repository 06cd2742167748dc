// The file system as the command line needs it beyond the standard library: the report written whole or
// not at all, what a path leads to, whether a folder takes new files, and the device node a port's path
// leads to.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

namespace cli {

// Writes text to a new file beside path and renames it over path, so a reader sees the old report or the
// whole new one, never a part. The new file gets a name nobody can plant beforehand, and nothing but a
// regular file is ever replaced. False with the reason in error.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

// What a path leads to, for the checks made on outputs before any port is opened.
struct FileFacts {
  bool exists = false;
  bool regular = false;
  bool link = false;  // the path itself is a symbolic link (only when links are not followed)
  unsigned long long device = 0;
  unsigned long long inode = 0;
};
// followLinks: look at what a symbolic link leads to, else at the link itself.
FileFacts FactsOf(const std::string& path, bool followLinks);

// Creates or truncates path for writing in place, without waiting on a FIFO or taking a device; null with
// the reason in error ("not a regular file") when it cannot.
std::FILE* OpenRegularForWriting(const std::string& path, std::string& error);

// A copy of a regular file in a folder of its own that only this user may enter, removed with the object:
// every reader of the copy gets the bytes read once, whatever happens to the original meanwhile.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  ~PrivateCopy();
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  // Reads source (at most maxBytes) and writes the copy; false with the reason in error.
  bool Make(const std::string& source, std::size_t maxBytes, std::string& error);
  const std::string& Path() const { return path_; }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string dir_;
  std::string path_;
  std::string bytes_;
};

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
