// The virtual clock moves only by waits, and its local time carries seconds into minutes and hours.
#include <gtest/gtest.h>

#include "platform/clock.h"

TEST(VirtualClock, WaitsMoveTimeAndAreCountedApart) {
  platform::VirtualClock clock({2024, 3, 9, 23, 59, 58});
  clock.Sleep(1500);
  clock.BusyWait(600);
  EXPECT_EQ(clock.MonotonicMs(), 2100u);
  EXPECT_EQ(clock.SleptMs(), 1500u);
  EXPECT_EQ(clock.BusyWaitedMs(), 600u);
  const platform::LocalTime t = clock.Now();
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
}

TEST(VirtualClock, TickCountWrapsAt32Bits) {
  platform::VirtualClock clock;
  clock.Advance(0x100000005ull);
  EXPECT_EQ(clock.TickCount(), 5u);
}

TEST(SystemClock, BusyWaitLastsAtLeastItsLength) {
  platform::SystemClock& clock = platform::RealClock();
  const auto start = clock.MonotonicMs();
  clock.BusyWait(20);
  EXPECT_GE(clock.MonotonicMs() - start, 20u);
}
