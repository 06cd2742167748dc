// The one clock behind every busy-wait, sleep, read deadline and the local time of the link seed.
#pragma once
#include <cstdint>
#include <mutex>

namespace platform {

struct LocalTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since an arbitrary start; never goes back.
  virtual std::uint64_t MonotonicMs() = 0;
  // Holds the calling thread for at least ms milliseconds without touching the processor.
  virtual void Sleep(std::uint32_t ms) = 0;
  // The pauses of the line timing: at least ms milliseconds on the tick counter and no messages dispatched.
  // Counted apart from Sleep so that tests can check a protocol's pauses; neither holds the processor.
  virtual void BusyWait(std::uint32_t ms) = 0;
  virtual LocalTime Now() = 0;

  // Millisecond tick counter that wraps at 32 bits, like the classic tick count.
  std::uint32_t TickCount() { return static_cast<std::uint32_t>(MonotonicMs()); }
};

// The real clock: steady clock for ticks, the system's local time zone for Now().
class SystemClock final : public Clock {
 public:
  std::uint64_t MonotonicMs() override;
  void Sleep(std::uint32_t ms) override;
  void BusyWait(std::uint32_t ms) override;
  LocalTime Now() override;
};

// The process-wide real clock.
SystemClock& RealClock();

// A clock for tests: time moves only when someone waits on it, so long pauses cost nothing.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(LocalTime start = {}) : start_(start) {}

  std::uint64_t MonotonicMs() override;
  void Sleep(std::uint32_t ms) override;
  void BusyWait(std::uint32_t ms) override;
  LocalTime Now() override;

  void Advance(std::uint64_t ms);
  // Sets the local time that Now() reports at the current instant.
  void SetLocalTime(LocalTime t);

  // Totals of what callers asked for, for checking the pauses of a protocol.
  std::uint64_t SleptMs() const;
  std::uint64_t BusyWaitedMs() const;

 private:
  mutable std::mutex mutex_;
  LocalTime start_;
  std::uint64_t startMs_ = 0;  // MonotonicMs() at which start_ holds
  std::uint64_t nowMs_ = 0;
  std::uint64_t slept_ = 0;
  std::uint64_t busy_ = 0;
};

}  // namespace platform
