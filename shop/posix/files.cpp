#include "shop/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/unique_fd.h"

namespace shop {
namespace {

// The mode a file created by open() with 0666 would get.
mode_t CreatedMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  std::string temp = path + ".tmp-XXXXXX";
  auto fail = [&](const std::string& what) {
    error = "cannot write " + what + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  };
  // mkstemp creates a file of its own choosing with O_EXCL, so a link planted under a guessable name is
  // never followed.
  platform::UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.Valid()) {
    error = "cannot write " + path + ".tmp-XXXXXX: " + std::strerror(errno);
    return false;
  }
  if (::fchmod(fd.Get(), CreatedMode()) != 0) return fail(temp);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return fail(temp);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.Get()) != 0 || fd.Reset() != 0) return fail(temp);
  const FileFacts target = FactsOf(path, false);
  if (target.exists && !target.regular) {
    ::unlink(temp.c_str());
    error = "cannot write " + path + ": not a regular file";
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(path);
  return true;
}

FileFacts FactsOf(const std::string& path, bool followLinks) {
  struct stat st {};
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {};
  return FileFacts{true, S_ISREG(st.st_mode), S_ISLNK(st.st_mode), st.st_dev, st.st_ino};
}

namespace {

// Opens path without waiting on a FIFO or taking a terminal; invalid, with the reason in error, unless it
// is a regular file.
platform::UniqueFd OpenRegular(const std::string& path, int flags, std::string& error) {
  platform::UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  struct stat st {};
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) {
    error = std::strerror(errno);
    fd.Reset();
  } else if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    fd.Reset();
  }
  return fd;
}

}  // namespace

std::FILE* OpenRegularForWriting(const std::string& path, std::string& error) {
  // A new file is made with O_EXCL, so nothing planted under the name is opened; an existing one is
  // truncated only while it is a regular file of this user's with no other name.
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd.Valid() && errno == EEXIST) {
    fd = OpenRegular(path, O_WRONLY | O_NOFOLLOW, error);
    if (!fd.Valid()) {
      if (errno == ELOOP) error = "a symbolic link";
      return nullptr;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return error = std::strerror(errno), nullptr;
    if (st.st_uid != ::geteuid()) return error = "belongs to another user", nullptr;
    if (st.st_nlink != 1) return error = "has another name (a hard link)", nullptr;
    if (::ftruncate(fd.Get(), 0) != 0) return error = std::strerror(errno), nullptr;
  } else if (!fd.Valid()) {
    error = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = nullptr;
  if (::fcntl(fd.Get(), F_SETFL, 0) != 0 || (file = ::fdopen(fd.Get(), "w")) == nullptr) {
    error = std::strerror(errno);
    return nullptr;
  }
  fd.Release();
  return file;
}

std::string CreateUniqueFile(const std::string& dir, const std::string& stem, const std::string& suffix,
                             std::string& error, std::FILE** opened) {
  std::string path = dir + "/" + stem + "-XXXXXX" + suffix;
  // mkostemps picks the name and creates it with O_EXCL: a link or file planted under any name is never
  // opened.
  platform::UniqueFd fd(::mkostemps(path.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
  if (!fd.Valid() || ::fchmod(fd.Get(), CreatedMode()) != 0) {
    error = std::strerror(errno);
    return {};
  }
  if (opened != nullptr) {
    if ((*opened = ::fdopen(fd.Get(), "w")) == nullptr) {
      error = std::strerror(errno);
      ::unlink(path.c_str());
      return {};
    }
    fd.Release();
  }
  return path;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a second name made by link() never replaces one either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

ReadProblem ReadRegularBlocks(const std::string& path, bool followLinks, std::size_t blockBytes,
                              const std::function<void(std::string_view)>& sink, std::string& error) {
  const platform::UniqueFd fd = OpenRegular(path, O_RDONLY | (followLinks ? 0 : O_NOFOLLOW), error);
  if (!fd.Valid()) {
    const int why = errno;
    if (error == "not a regular file") return ReadProblem::kNotRegular;
    if (why == ENOENT) return ReadProblem::kMissing;
    if (why == ELOOP && !followLinks) return error = "a symbolic link", ReadProblem::kLink;
    return ReadProblem::kOther;
  }
  // The kernel copies into a buffer that begins on a cache line three times as fast as into one that does
  // not (a string's own bytes begin 16 bytes into its allocation).
  constexpr std::size_t kLine = 64;
  std::string room(blockBytes + kLine, '\0');
  char* const block = room.data() + (kLine - reinterpret_cast<std::uintptr_t>(room.data()) % kLine) % kLine;
  for (ssize_t n; (n = ::read(fd.Get(), block, blockBytes)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return error = std::strerror(errno), ReadProblem::kOther;
    sink(std::string_view(block, static_cast<std::size_t>(n)));
  }
  return ReadProblem::kNone;
}

PrivateCopy::~PrivateCopy() {
  if (fd_ >= 0) ::close(fd_);
  if (!named_.empty()) ::unlink(named_.c_str());
  if (!dir_.empty()) ::rmdir(dir_.c_str());
}

bool PrivateCopy::Make(const std::string& source, std::size_t maxBytes, std::string& error) {
  const platform::UniqueFd in = OpenRegular(source, O_RDONLY, error);
  if (!in.Valid()) return false;
  char buffer[65536];
  for (ssize_t n; (n = ::read(in.Get(), buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    bytes_.append(buffer, static_cast<std::size_t>(n));
    if (bytes_.size() > maxBytes) {
      error = "larger than " + std::to_string(maxBytes) + " bytes";
      return false;
    }
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/hlx520-flash.XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  dir_ = dir;
  const std::string name = source.substr(source.rfind('/') + 1);
  named_ = dir_ + "/" + (name.empty() ? "image" : name);
  platform::UniqueFd out(::open(named_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0400));
  if (!out.Valid() || ::write(out.Get(), bytes_.data(), bytes_.size()) != static_cast<ssize_t>(bytes_.size())) {
    error = std::strerror(errno);
    return false;
  }
  // The copy's name goes at once, so that no kill, not even SIGKILL, leaves it behind: readers, this process
  // and its children alike, reach it through a descriptor that the children inherit. It sits above the
  // descriptors a child is given, which would replace it.
  const int kept = ::fcntl(out.Get(), F_DUPFD, kFirstInheritedFd);
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(kept);
  const platform::UniqueFd check(kept < 0 ? -1 : ::open(byDescriptor.c_str(), O_RDONLY | O_CLOEXEC));
  if (check.Valid()) {
    fd_ = kept;
    ::unlink(named_.c_str());
    ::rmdir(dir_.c_str());
    named_.clear();
    dir_.clear();
    path_ = byDescriptor;
    return true;
  }
  // Without a process table the copy keeps its name until the object goes.
  if (kept >= 0) ::close(kept);
  path_ = named_;
  return true;
}

// The effective ids decide, as they decide the writes that follow: under sudo they are the caller's.
bool CanWriteIn(const std::string& dir) { return ::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0; }

std::optional<DeviceNode> DeviceNodeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return DeviceNode{::major(st.st_rdev), ::minor(st.st_rdev), S_ISCHR(st.st_mode)};
}

}  // namespace shop
