#include "firmware/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace firmware {
namespace {

constexpr const char* kNotRegular = "not a regular file";

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace

bool ReadRegularFile(const std::string& path, std::int64_t maxBytes, std::unique_ptr<char[]>& buffer, std::int32_t& length,
                     std::string& problem) {
  // Looking before opening spares a device the side effects of an open (a serial port raises its lines).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    problem = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = kNotRegular;
    return false;
  }
  // Without blocking, and checked again on the descriptor, in case the path changed in between.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) {
    problem = std::strerror(errno);
    return false;
  }
  if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = kNotRegular;
    return false;
  }
  if (st.st_size > maxBytes || st.st_size > std::numeric_limits<std::int32_t>::max()) {
    problem = "too large";
    return false;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
  if (!bytes) {
    problem = "not enough memory";
    return false;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(file.Get(), bytes.get() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem = n < 0 ? std::strerror(errno) : "shorter than its size";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer = std::move(bytes);
  length = static_cast<std::int32_t>(size);
  return true;
}

}  // namespace firmware
