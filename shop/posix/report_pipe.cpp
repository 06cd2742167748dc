#include "shop/batch/report_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "shop/signal_hook.h"

namespace shop::batch {

ReportPipe::ReportPipe(int fd) : fd_(fd) {
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  IgnoreBrokenPipe();
}

ReportPipe::~ReportPipe() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReportPipe::WriteAll(std::string_view text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool IsReportFd(int fd) { return fd > STDERR_FILENO && ::fcntl(fd, F_GETFD) != -1; }

}  // namespace shop::batch
