// The file system as the command line needs it beyond the standard library: the report written whole or
// not at all, what a path leads to, whether a folder takes new files, and the device node a port's path
// leads to.
#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shop {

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

// Creates path for writing in place, or truncates it when it is already this user's own regular file,
// without following a symbolic link, waiting on a FIFO or taking a device; a file another user put there,
// or one with a second name (a hard link), is never truncated. Null with the reason in error ("not a
// regular file", "a symbolic link", "belongs to another user") when it cannot.
std::FILE* OpenRegularForWriting(const std::string& path, std::string& error);

// Creates a new empty file dir/<stem>-<random><suffix> that did not exist, so that no name planted
// beforehand is ever opened; its path, or empty with the reason in error. With opened, the file stays open
// for writing there, so that it is written through the descriptor it was created with and never opened by
// name again (someone who may write the folder could put another file under the name meanwhile).
std::string CreateUniqueFile(const std::string& dir, const std::string& stem, const std::string& suffix,
                             std::string& error, std::FILE** opened = nullptr);
// Renames from to to unless to exists (a file or a link someone put there is left as it is); false when
// it did not rename.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Why a file could not be read whole.
enum class ReadProblem { kNone, kMissing, kNotRegular, kLink, kOther };
// Reads a regular file in blocks of blockBytes handed to sink as they come, without waiting on a FIFO or
// taking a device; followLinks false refuses a path that is itself a symbolic link. The reason in error.
ReadProblem ReadRegularBlocks(const std::string& path, bool followLinks, std::size_t blockBytes,
                              const std::function<void(std::string_view)>& sink, std::string& error);

// A copy of a regular file that only this user may reach: every reader of the copy gets the bytes read once,
// whatever happens to the original meanwhile. On Linux the copy has no name once it is written (nothing is
// left behind, whatever ends the process): Path() is /proc/self/fd/N, a descriptor this process's children
// inherit, so that a child given the path reads the same bytes. Elsewhere it is a file in a folder of its
// own, removed with the object.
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
  // A descriptor at or above this number is above the ones a child is given.
  static constexpr int kFirstInheritedFd = 10;
  std::string dir_;
  std::string named_;  // the copy's name while it has one
  std::string path_;
  std::string bytes_;
  int fd_ = -1;  // the nameless copy, inherited by children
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

}  // namespace shop
