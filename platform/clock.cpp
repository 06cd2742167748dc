// The portable part of the clocks; SystemClock's busy-wait and local time are in each operating system's
// folder.
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {

std::uint64_t SystemClock::MonotonicMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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
