// The service log's file on POSIX: O_APPEND with flock, so that the runs of one writer each add whole lines,
// and fsync before the lock is let go, so that a record that was reported written survives a crash. The
// file is never reached through a link, and a torn last line is ended before the next record.
#include "shop/log/log_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/posix/unique_fd.h"

namespace shop::log {
namespace {

std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string UtcText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char text[32];
  return std::strftime(text, sizeof text, format, &tm) ? text : "";
}

constexpr mode_t kOwnFileMode = 0640;  // the folder's group reads every writer's file; only its writer writes it
constexpr off_t kShortTail = 64 << 10;
constexpr off_t kLongTail = 4 << 20;  // past any record, whose line is at most 1 MiB

// Opens the log's file without following a link planted under its name, creating it when it is not there
// yet; created says which. The file is opened for reading too, so that its last line can be looked at,
// unless this user may only write it (a shared file another writer made so).
platform::UniqueFd OpenLog(const std::string& path, FileUse use, bool& created, bool& readable) {
  const mode_t mode = use == FileUse::kOwn ? kOwnFileMode : 0644;
  for (int round = 0; round < 4; ++round) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
    created = readable = fd.Valid();
    if (fd.Valid() || errno != EEXIST) return fd;
    // O_NONBLOCK: a FIFO put in the log's place must not hold the write up.
    const int flags = O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    fd = platform::UniqueFd(::open(path.c_str(), O_RDWR | flags));
    readable = fd.Valid();
    if (!fd.Valid() && errno == EACCES && use == FileUse::kShared) fd = platform::UniqueFd(::open(path.c_str(), O_WRONLY | flags));
    if (fd.Valid() || errno != ENOENT) return fd;  // else removed meanwhile: created anew in the next round
  }
  return {};
}

// A folder with the set-gid bit is shared by its group: each new file gets the folder's group (the kernel
// sees to that) and is made writable by that group whatever this user's umask, but never by everyone.
void ShareWithFolderGroup(int fd, mode_t mode, const std::filesystem::path& folder) {
  struct stat dir{};
  if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISGID) == 0) return;
  (void)::fchmod(fd, ((mode & 0777) | S_IRGRP | S_IWGRP) & ~S_IWOTH);
}

// A month's folder that is not there yet is made with the log folder's own mode (its group's bits, set-gid
// and sticky ones included), so that every writer of a shared folder may add its file in it, whatever the
// umask of the writer who came first.
void MakeMonthFolder(const std::filesystem::path& folder) {
  struct stat st{};
  if (folder.empty() || ::lstat(folder.c_str(), &st) == 0) return;
  const std::filesystem::path top = folder.parent_path();
  std::error_code ec;
  if (!top.empty()) std::filesystem::create_directories(top, ec);
  if (::mkdir(folder.c_str(), 0700) != 0) return;
  struct stat parent{};
  const platform::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.Valid() && ::stat(top.empty() ? "." : top.c_str(), &parent) == 0) (void)::fchmod(dir.Get(), parent.st_mode & 07777);
}

// One write of text at the end; a part written is taken back, or else ended with a newline, so that the
// file always ends with a whole line. False with errno set: ENOSPC for a full disk, EFBIG past the file-size
// limit (a second write there would raise SIGXFSZ in a program that does not ignore it).
bool WriteWhole(int fd, off_t size, const std::string& text) {
  ssize_t written = -1;
  do {
    written = ::write(fd, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(text.size())) return true;
  int why = written < 0 ? errno : ENOSPC;
  rlimit limit{};
  if (written >= 0 && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(size + written) >= limit.rlim_cur) {
    why = EFBIG;
  }
  if (written > 0 && ::ftruncate(fd, size) != 0 && ::write(fd, "\n", 1) != 1) {
    // Nothing more can be done for the file; the failure reported stays the first write's.
  }
  errno = why;
  return false;
}

// The file's last bytes, up to want of them; false when they cannot be read.
bool ReadTail(int fd, off_t size, off_t want, std::string& tail) {
  const off_t n = std::min(size, want);
  tail.resize(static_cast<std::size_t>(n));
  off_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, tail.data() + got, static_cast<std::size_t>(n - got), size - n + got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += r;
  }
  return true;
}

}  // namespace

bool AppendComposed(const std::string& path, FileUse use, const Compose& compose, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (use == FileUse::kOwn) {
    MakeMonthFolder(parent);
  } else if (!parent.empty()) {
    std::filesystem::create_directories(parent, ec);
  }
  const auto refuse = [&](const std::string& why) { return error = "cannot open the service log " + path + ": " + why, false; };
  // The log's folder may be a link of this user's (or root's), never one another user made: one planted under
  // the folder's name in a shared place would take the record elsewhere.
  struct stat folder{};
  if (!parent.empty() && ::lstat(parent.c_str(), &folder) == 0 && S_ISLNK(folder.st_mode) && folder.st_uid != ::geteuid() &&
      folder.st_uid != 0) {
    return refuse("its folder is a link another user made");
  }
  bool created = false, readable = false;
  const platform::UniqueFd fd = OpenLog(path, use, created, readable);
  if (!fd.Valid()) {
    if (errno == ELOOP) return refuse("a symbolic link");
    struct stat there{};
    if (use == FileUse::kOwn && errno == EACCES && ::lstat(path.c_str(), &there) == 0 && there.st_uid != ::geteuid()) {
      return refuse("another user's file (uid " + std::to_string(there.st_uid) + ") under this writer's name");
    }
    return error = Failure("cannot open the service log", path), false;
  }
  struct stat facts{};
  if (::fstat(fd.Get(), &facts) != 0) return error = Failure("cannot open the service log", path), false;
  if (S_ISFIFO(facts.st_mode)) return refuse("not a regular file (a FIFO)");
  if (!S_ISREG(facts.st_mode)) return refuse("not a regular file");
  if (facts.st_nlink != 1) return refuse("it has another name (a hard link)");
  // A writer's own file is one it made: a file another user put under its name (made sparse and huge, or
  // open to the group's writes) takes no record.
  if (use == FileUse::kOwn && facts.st_uid != ::geteuid()) {
    return refuse("another user's file (uid " + std::to_string(facts.st_uid) + ") under this writer's name");
  }
  if (created && use == FileUse::kOwn) (void)::fchmod(fd.Get(), kOwnFileMode);
  if (created && use == FileUse::kShared) ShareWithFolderGroup(fd.Get(), facts.st_mode, parent);
  // Two runs of one writer (a batch and a single write at once) share the file: the lock keeps their
  // records whole and their seqs in order.
  while (::flock(fd.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return error = Failure("cannot lock the service log", path), false;
  }
  const off_t size = ::lseek(fd.Get(), 0, SEEK_END);
  if (size < 0) return error = Failure("cannot write the service log", path), false;
  std::string tail;
  std::optional<std::string> text;
  if (readable && ReadTail(fd.Get(), size, kShortTail, tail)) {
    text = compose(std::string_view(tail), static_cast<off_t>(tail.size()) == size);
    if (!text && ReadTail(fd.Get(), size, kLongTail, tail)) text = compose(std::string_view(tail), true);
  } else {
    text = compose(std::nullopt, false);
  }
  if (!text) return error = "cannot write the service log " + path + ": its last line cannot be read", false;
  // A writer killed mid-line, or a disk that filled, may have left a torn last line: it is ended first, so
  // that this record is a line of its own and not the tail of the fragment. A file that cannot be read gets
  // the newline anyway: an empty line costs nothing.
  const bool torn = !readable || (!tail.empty() && tail.back() != '\n');
  if (!WriteWhole(fd.Get(), size, torn && size > 0 ? "\n" + *text : *text)) {
    return error = Failure("cannot write the service log", path), false;
  }
  if (::fsync(fd.Get()) != 0) return error = Failure("cannot sync the service log", path), false;
  return true;  // closing the descriptor lets the lock go
}

bool AppendRecord(const std::string& path, const std::string& line, std::string& error) {
  return AppendComposed(path, FileUse::kShared, [&line](std::optional<std::string_view>, bool) { return line; }, error);
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string UserName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  return std::to_string(::geteuid());
}

std::string UtcNow() { return UtcText("%Y-%m-%dT%H:%M:%SZ"); }
std::string UtcMonth() { return UtcText("%Y-%m"); }

}  // namespace shop::log
