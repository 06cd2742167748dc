// The real clock's pauses and local time on POSIX.
#include <time.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"

namespace platform {

// Sleeping until a deadline on the monotonic clock lasts at least as long as spinning on the tick counter
// did (whole milliseconds elapsed imply as many ticks), and the kernel wakes the thread well within a
// millisecond of it, so the line timing stays as it was without holding a core for the whole pause.
void SystemClock::BusyWait(std::uint32_t ms) {
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(ms / 1000);
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  // An absolute deadline: a signal that interrupts the sleep does not shorten it.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

LocalTime SystemClock::Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace platform
