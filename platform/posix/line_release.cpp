#include "platform/posix/line_release.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix/uucp_lock.h"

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

bool ReleaseOpenLine() noexcept {
  // The lock file goes too, or the next program would have to judge it stale first.
  RemoveHeldLockFile();
  const int fd = g_openLine.exchange(-1);
  if (fd < 0) return false;
  RestoreLatency(fd, g_latency);
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
  return true;
}

}  // namespace platform
