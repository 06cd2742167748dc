// The files the doctor and the port list read: the machine's own, or a copy of another machine's under a root
// folder that someone else may have built. Under a root every path, and every link met on the way, is resolved
// inside it (a ".." at the root stays there, an absolute link starts at the root), as openat2's
// RESOLVE_IN_ROOT does; where the kernel lacks openat2 the tree walks the names itself, one O_PATH descriptor
// at a time. Only regular files are read, opened without blocking and never through a FIFO or a device, and
// no more than kMaxFileBytes of each, so a planted FIFO, /dev/zero or a huge sparse file neither hangs nor
// fills the memory; under a root, a file with a second name that is not the root owner's is not read either.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace platform {

// The most read of any one file: far above any attribute, status or rule file a machine has.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;

class FileTree {
 public:
  // How paths under a root are resolved: by the kernel (openat2) where it can, else by the tree's own walk;
  // kWalk always walks (tests, and kernels before 5.6).
  enum class Resolver { kKernel, kWalk };

  // The machine's own files, named as any program names them (the process table's links included).
  FileTree() = default;
  // The files under root; a root that is no folder holds nothing.
  explicit FileTree(const std::string& root, Resolver resolver = Resolver::kKernel);
  FileTree(FileTree&&) noexcept = default;
  FileTree& operator=(FileTree&&) noexcept = default;

  // Whether paths are kept inside a root (false for the machine's own files).
  bool Confined() const { return confined_; }
  const std::string& Root() const { return rootText_; }

  // A regular file's first `limit` bytes; nothing when it is missing, unreadable or no regular file.
  std::optional<std::string> Read(const std::string& path, std::size_t limit = kMaxFileBytes) const;
  // The same without following a link in the last name: a link is no regular file.
  std::optional<std::string> ReadNoFollow(const std::string& path, std::size_t limit = kMaxFileBytes) const;
  // A sysfs attribute's value: the first line without its trailing white space; empty when unreadable.
  std::string FirstLine(const std::string& path) const;
  // The file's lines (of its first kMaxFileBytes).
  std::vector<std::string> Lines(const std::string& path) const;
  // What the path leads to (links followed), or the last name itself.
  std::optional<struct stat> Stat(const std::string& path) const;
  std::optional<struct stat> LinkStat(const std::string& path) const;
  bool Exists(const std::string& path) const { return Stat(path).has_value(); }
  // Where a link points, as its text says.
  std::optional<std::string> ReadLink(const std::string& path) const;
  // The names in a folder, without "." and "..", in the folder's own order.
  std::vector<std::string> Names(const std::string& folder) const;
  // The path with every link resolved, as this tree names it ("/sys/devices/..." under a root too).
  std::optional<std::string> Canonical(const std::string& path) const;

 private:
  // An O_PATH descriptor on what path leads to; invalid with errno set when nothing does.
  UniqueFd Resolve(const std::string& path, bool followLast, std::string* canonical = nullptr) const;
  UniqueFd KernelResolve(const std::string& path, bool followLast) const;
  UniqueFd Walk(const std::string& path, bool followLast, std::string* canonical) const;
  std::optional<std::string> ReadResolved(const UniqueFd& found, std::size_t limit) const;

  bool confined_ = false;
  Resolver resolver_ = Resolver::kKernel;
  std::string rootText_ = "/";
  UniqueFd root_;
  unsigned rootOwner_ = 0;  // the owner of the root folder, who built the copy
};

// The machine's own files, for readers that are not given a tree.
const FileTree& SystemFiles();

}  // namespace platform
