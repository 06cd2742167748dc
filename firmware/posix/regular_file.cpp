// Regular files on POSIX: looked at before they are opened, opened without blocking, and checked again
// on the descriptor in case the path changed in between.
#include "firmware/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace firmware {
namespace {

class PosixRegularFile final : public RegularFile {
 public:
  PosixRegularFile(platform::UniqueFd fd, std::int64_t size) : fd_(std::move(fd)), size_(size) {}

  std::int64_t Size() const override { return size_; }

  std::int64_t Read(char* buf, std::size_t n, std::string& problem) override {
    for (;;) {
      const ssize_t got = ::read(fd_.Get(), buf, n);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) problem = std::strerror(errno);
      return got;
    }
  }

 private:
  platform::UniqueFd fd_;
  std::int64_t size_;
};

}  // namespace

std::unique_ptr<RegularFile> RegularFile::Open(const std::string& path, std::string& problem) {
  // Looking before opening spares a device the side effects of an open (a serial port raises its lines).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    problem = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    problem = kNotRegularFile;
    return nullptr;
  }
  // Without blocking, and checked again on the descriptor, in case the path changed in between.
  platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) {
    problem = std::strerror(errno);
    return nullptr;
  }
  if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = kNotRegularFile;
    return nullptr;
  }
  return std::make_unique<PosixRegularFile>(std::move(file), static_cast<std::int64_t>(st.st_size));
}

}  // namespace firmware
