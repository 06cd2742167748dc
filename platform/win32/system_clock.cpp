// The real clock's pauses and local time on Windows.
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace platform {

// Sleeping until a deadline on the steady clock lasts at least as long as the pause asked for, without
// holding a core; the system timer's granularity only lengthens it.
void SystemClock::BusyWait(std::uint32_t ms) {
  std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

LocalTime SystemClock::Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace platform
