#include "platform/posix/line_release.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {
std::atomic<int> g_openLine{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
// Written before the line's descriptor is published and read only by whoever takes the descriptor back.
LatencyChange g_latency;
}  // namespace

void NoteLineOpened(int fd, const LatencyChange& latency) noexcept {
  g_latency = latency;
  g_openLine.store(fd);
}

void NoteLineClosed(int fd) noexcept {
  int expected = fd;
  g_openLine.compare_exchange_strong(expected, -1);
}

void ReleaseOpenLine() noexcept {
  const int fd = g_openLine.exchange(-1);
  if (fd < 0) return;
  RestoreLatency(fd, g_latency);
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

}  // namespace platform
