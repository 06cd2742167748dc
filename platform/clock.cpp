#include "platform/clock.h"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

std::uint64_t SystemClock::MonotonicMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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

SystemClock& RealClock() {
  static SystemClock clock;
  return clock;
}

std::uint64_t VirtualClock::MonotonicMs() {
  std::lock_guard lock(mutex_);
  return nowMs_;
}

void VirtualClock::Sleep(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  nowMs_ += ms;
  slept_ += ms;
}

void VirtualClock::BusyWait(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  nowMs_ += ms;
  busy_ += ms;
}

void VirtualClock::Advance(std::uint64_t ms) {
  std::lock_guard lock(mutex_);
  nowMs_ += ms;
}

void VirtualClock::SetLocalTime(LocalTime t) {
  std::lock_guard lock(mutex_);
  start_ = t;
  startMs_ = nowMs_;
}

LocalTime VirtualClock::Now() {
  std::lock_guard lock(mutex_);
  // Seconds carry into minutes and hours; the date stays put, which is all the link seed needs.
  const std::uint64_t elapsed = (nowMs_ - startMs_) / 1000;
  const std::uint64_t secs = static_cast<std::uint64_t>(start_.hour * 3600 + start_.minute * 60 + start_.second) + elapsed;
  LocalTime t = start_;
  t.second = static_cast<int>(secs % 60);
  t.minute = static_cast<int>((secs / 60) % 60);
  t.hour = static_cast<int>((secs / 3600) % 24);
  return t;
}

std::uint64_t VirtualClock::SleptMs() const {
  std::lock_guard lock(mutex_);
  return slept_;
}

std::uint64_t VirtualClock::BusyWaitedMs() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

}  // namespace platform
