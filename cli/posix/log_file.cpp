// The service log's file on POSIX: O_APPEND with flock, so that a shared folder's writers each add whole
// lines, and fsync before the lock is let go, so that a record that was reported written survives a crash.
#include "cli/log/log_file.h"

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

namespace cli::log {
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

}  // namespace

bool AppendRecord(const std::string& path, const std::string& line, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // O_NONBLOCK: a FIFO put in the log's place must not hold the write up; only a regular file is appended to.
  const platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644));
  if (fd.Get() < 0) return error = Failure("cannot open the service log", path), false;
  struct stat facts{};
  if (::fstat(fd.Get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    error = "cannot open the service log " + path + ": not a regular file";
    return false;
  }
  while (::flock(fd.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return error = Failure("cannot lock the service log", path), false;
  }
  // One write: a reader, or a writer that ignores the lock, sees the line whole or not at all.
  ssize_t written = -1;
  do {
    written = ::write(fd.Get(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(line.size())) {
    if (written >= 0) errno = ENOSPC;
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

}  // namespace cli::log
