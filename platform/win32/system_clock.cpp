// The real clock's pauses and local time on Windows.
#include <windows.h>

#include <mmsystem.h>

#include "platform/clock.h"

namespace platform {
namespace {

// Windows wakes sleepers on its timer tick, 15.6 ms unless a program asks for a finer one; the line
// pauses are a few milliseconds long, so the process asks for 1 ms once, for as long as it runs.
void AskForFineTimer() {
  static const bool asked = ::timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)asked;
}

}  // namespace

// Sleeps until the deadline on the tick counter has passed: at least ms milliseconds, no processor held.
void SystemClock::BusyWait(std::uint32_t ms) {
  AskForFineTimer();
  const std::uint64_t deadline = MonotonicMs() + ms;
  for (std::uint64_t now = MonotonicMs(); now < deadline; now = MonotonicMs()) {
    ::Sleep(static_cast<DWORD>(deadline - now));
  }
}

LocalTime SystemClock::Now() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace platform
