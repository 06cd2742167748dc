/*
 * Writes a report through a temporary file in the same folder, and answers questions about paths
 * with access and stat.
 */
#include "cli/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/unique_fd.h"

namespace cli {

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  const std::string temp = path + ".tmp-" + std::to_string(::getpid());
  // Reads errno before unlink can change it, so call it straight after the failing call.
  auto fail = [&](const std::string& what) {
    error = "cannot write " + what + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  };
  platform::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.Valid()) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return fail(temp);
    done += static_cast<std::size_t>(n);
  }
  // Syncing and closing come before the rename, so a late write error still leaves the old report
  // in place.
  if (::fsync(fd.Get()) != 0 || fd.Reset() != 0) return fail(temp);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(path);
  return true;
}

bool CanWriteIn(const std::string& dir) { return ::access(dir.c_str(), W_OK) == 0; }

std::optional<DeviceNode> DeviceNodeOf(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a port gives the numbers of the device itself.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return DeviceNode{::major(st.st_rdev), ::minor(st.st_rdev), S_ISCHR(st.st_mode)};
}

}  // namespace cli
