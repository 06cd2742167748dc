#include "platform/posix/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>

namespace platform {
namespace {

// The kernel answered ENOSYS (before 5.6) or a filter refused the call: every later path is walked.
std::atomic<bool> g_noOpenat2{false};

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

int RetryOpen(int dir, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(dir, name, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::optional<std::string> LinkText(int fd) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
  if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return std::nullopt;
  text.resize(static_cast<std::size_t>(n));
  return text;
}

}  // namespace

FileTree::FileTree(const std::string& root, Resolver resolver) : confined_(true), resolver_(resolver), rootText_(root) {
  root_ = UniqueFd(RetryOpen(AT_FDCWD, root.c_str(), O_PATH | O_DIRECTORY));
  struct stat st {};
  if (root_.Valid() && ::fstat(root_.Get(), &st) == 0) rootOwner_ = st.st_uid;
}

UniqueFd FileTree::KernelResolve(const std::string& path, bool followLast) const {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC | (followLast ? 0 : O_NOFOLLOW);
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  const std::string relative = path.empty() ? "." : path;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const long fd = ::syscall(SYS_openat2, root_.Get(), relative.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    // EAGAIN: a rename elsewhere in the tree raced the lookup of a "..", which the kernel then refuses.
    if (errno != EINTR && errno != EAGAIN) break;
  }
  if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
    g_noOpenat2 = true;
    return Walk(path, followLast, nullptr);
  }
  return UniqueFd();
}

// Each name is looked up beside the descriptor of the folder before it, without following it; a link's text
// is put in its place, from the root when it is absolute. ".." goes back to the folder held before, never
// past the root, so that no rename in the tree can lead the walk out of it.
UniqueFd FileTree::Walk(const std::string& path, bool followLast, std::string* canonical) const {
  std::vector<UniqueFd> folders;  // the folders walked through below the root, innermost last
  std::vector<std::string> names;
  std::deque<std::string> rest = Components(path);
  int links = 0;
  const auto current = [&] { return folders.empty() ? root_.Get() : folders.back().Get(); };
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name == "..") {
      if (!folders.empty()) {
        folders.pop_back();
        names.pop_back();
      }
      continue;
    }
    UniqueFd next(RetryOpen(current(), name.c_str(), O_PATH | O_NOFOLLOW));
    if (!next.Valid()) return UniqueFd();
    struct stat st {};
    if (::fstat(next.Get(), &st) != 0) return UniqueFd();
    if (S_ISLNK(st.st_mode) && (followLast || !rest.empty())) {
      const std::optional<std::string> target = LinkText(next.Get());
      if (!target || ++links > kMaxLinks) {
        errno = ELOOP;
        return UniqueFd();
      }
      if (!target->empty() && target->front() == '/') {
        folders.clear();
        names.clear();
      }
      std::deque<std::string> parts = Components(*target);
      rest.insert(rest.begin(), parts.begin(), parts.end());
      continue;
    }
    if (!rest.empty() && !S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      return UniqueFd();
    }
    folders.push_back(std::move(next));
    names.push_back(name);
  }
  if (canonical != nullptr) {
    canonical->clear();
    for (const std::string& n : names) *canonical += "/" + n;
    if (canonical->empty()) *canonical = "/";
  }
  if (!folders.empty()) return std::move(folders.back());
  return UniqueFd(RetryOpen(root_.Get(), ".", O_PATH));
}

UniqueFd FileTree::Resolve(const std::string& path, bool followLast, std::string* canonical) const {
  if (!confined_) return UniqueFd(RetryOpen(AT_FDCWD, path.c_str(), O_PATH | (followLast ? 0 : O_NOFOLLOW)));
  if (!root_.Valid()) {
    errno = ENOENT;
    return UniqueFd();
  }
  if (canonical != nullptr || resolver_ == Resolver::kWalk || g_noOpenat2) return Walk(path, followLast, canonical);
  return KernelResolve(path, followLast);
}

// The descriptor found is reopened for reading through the process's own table, so the file read is the very
// one that was judged a regular file, whatever took its name in the meantime.
std::optional<std::string> FileTree::ReadResolved(const UniqueFd& found, std::size_t limit) const {
  struct stat st {};
  if (!found.Valid() || ::fstat(found.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // A second name of another user's file does not belong to the copy: whoever built it could link any file
  // of the same file system into it, where the system lets hard links be made to files not their own.
  if (confined_ && st.st_nlink > 1 && st.st_uid != rootOwner_) return std::nullopt;
  const std::string self = "/proc/self/fd/" + std::to_string(found.Get());
  const UniqueFd file(RetryOpen(AT_FDCWD, self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
  struct stat opened {};
  if (!file.Valid() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino ||
      opened.st_dev != st.st_dev) {
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  while (text.size() < limit) {
    const ssize_t n = ::read(file.Get(), buffer, std::min(sizeof buffer, limit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return text.empty() ? std::nullopt : std::optional<std::string>(text);
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::optional<std::string> FileTree::Read(const std::string& path, std::size_t limit) const {
  return ReadResolved(Resolve(path, true), limit);
}

std::optional<std::string> FileTree::ReadNoFollow(const std::string& path, std::size_t limit) const {
  return ReadResolved(Resolve(path, false), limit);
}

std::string FileTree::FirstLine(const std::string& path) const {
  std::string line = Read(path).value_or(std::string());
  line.resize(std::min(line.find('\n'), line.size()));
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::vector<std::string> FileTree::Lines(const std::string& path) const {
  std::vector<std::string> lines;
  const std::string text = Read(path).value_or(std::string());
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::optional<struct stat> FileTree::Stat(const std::string& path) const {
  struct stat st {};
  // The machine's own files are asked directly: the busy check of a write stats every descriptor there is.
  if (!confined_) return ::stat(path.c_str(), &st) == 0 ? std::optional(st) : std::nullopt;
  const UniqueFd fd = Resolve(path, true);
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) return std::nullopt;
  return st;
}

std::optional<struct stat> FileTree::LinkStat(const std::string& path) const {
  struct stat st {};
  if (!confined_) return ::lstat(path.c_str(), &st) == 0 ? std::optional(st) : std::nullopt;
  const UniqueFd fd = Resolve(path, false);
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) return std::nullopt;
  return st;
}

std::optional<std::string> FileTree::ReadLink(const std::string& path) const {
  const UniqueFd fd = Resolve(path, false);
  return fd.Valid() ? LinkText(fd.Get()) : std::nullopt;
}

std::vector<std::string> FileTree::Names(const std::string& folder) const {
  std::vector<std::string> names;
  const UniqueFd found = Resolve(folder, true);
  if (!found.Valid()) return names;
  const int fd = RetryOpen(found.Get(), ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

std::optional<std::string> FileTree::Canonical(const std::string& path) const {
  if (!confined_) {
    const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    return real ? std::optional<std::string>(real.get()) : std::nullopt;
  }
  std::string canonical;
  if (!Resolve(path, true, &canonical).Valid()) return std::nullopt;
  return canonical;
}

const FileTree& SystemFiles() {
  static const FileTree files;
  return files;
}

}  // namespace platform
