// The service log's file on POSIX: O_APPEND with flock, so that a shared folder's writers each add whole
// lines, and fsync before the lock is let go, so that a record that was reported written survives a crash.
// The file is never reached through a link, and a torn last line is ended before the next record.
#include "shop/log/log_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Opens the log's file without following a link planted under its name, creating it when it is not there
// yet; created says which. The file is opened for reading too, so that its last byte can be looked at,
// unless this user may only write it.
platform::UniqueFd OpenLog(const std::string& path, bool& created, bool& readable) {
  for (int round = 0; round < 4; ++round) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644));
    created = readable = fd.Valid();
    if (fd.Valid() || errno != EEXIST) return fd;
    // O_NONBLOCK: a FIFO put in the log's place must not hold the write up.
    const int flags = O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    fd = platform::UniqueFd(::open(path.c_str(), O_RDWR | flags));
    readable = fd.Valid();
    if (!fd.Valid() && errno == EACCES) fd = platform::UniqueFd(::open(path.c_str(), O_WRONLY | flags));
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

// One write of text at the end; a part written is taken back, or else ended with a newline, so that the
// file always ends with a whole line. False with errno set.
bool WriteWhole(int fd, off_t size, const std::string& text) {
  ssize_t written = -1;
  do {
    written = ::write(fd, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(text.size())) return true;
  const int why = written < 0 ? errno : ENOSPC;
  if (written > 0 && ::ftruncate(fd, size) != 0 && ::write(fd, "\n", 1) != 1) {
    // Nothing more can be done for the file; the failure reported stays the first write's.
  }
  errno = why;
  return false;
}

}  // namespace

bool AppendRecord(const std::string& path, const std::string& line, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  const auto refuse = [&](const char* why) { return error = "cannot open the service log " + path + ": " + why, false; };
  // The log's folder may be a link of this user's (or root's), never one another user made: one planted under
  // the folder's name in a shared place would take the record elsewhere.
  struct stat folder{};
  if (!parent.empty() && ::lstat(parent.c_str(), &folder) == 0 && S_ISLNK(folder.st_mode) && folder.st_uid != ::geteuid() &&
      folder.st_uid != 0) {
    return refuse("its folder is a link another user made");
  }
  bool created = false, readable = false;
  const platform::UniqueFd fd = OpenLog(path, created, readable);
  if (!fd.Valid()) {
    if (errno == ELOOP) return refuse("a symbolic link");
    return error = Failure("cannot open the service log", path), false;
  }
  struct stat facts{};
  if (::fstat(fd.Get(), &facts) != 0 || !S_ISREG(facts.st_mode)) return refuse("not a regular file");
  if (facts.st_nlink != 1) return refuse("it has another name (a hard link)");
  if (created) ShareWithFolderGroup(fd.Get(), facts.st_mode, parent);
  while (::flock(fd.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return error = Failure("cannot lock the service log", path), false;
  }
  // A writer killed mid-line, or a disk that filled, may have left a torn last line: it is ended first, so
  // that this record is a line of its own and not the tail of the fragment.
  const off_t size = ::lseek(fd.Get(), 0, SEEK_END);
  if (size < 0) return error = Failure("cannot write the service log", path), false;
  char last = '\n';
  if (readable && size > 0 && ::pread(fd.Get(), &last, 1, size - 1) != 1) last = '\n';
  // One write: a reader, or a writer that ignores the lock, sees the line whole or not at all.
  if (!WriteWhole(fd.Get(), size, last == '\n' ? line : "\n" + line)) {
    return error = Failure("cannot write the service log", path), false;
  }
  if (::fsync(fd.Get()) != 0) return error = Failure("cannot sync the service log", path), false;
  return true;  // closing the descriptor lets the lock go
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
