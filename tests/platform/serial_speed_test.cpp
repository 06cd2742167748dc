// Line speeds and their termios codes: the standard rates both ways, nothing for any other rate.
#include <gtest/gtest.h>

#include "platform/posix/serial_speed.h"

namespace {

TEST(SerialSpeed, StandardRatesMapToTheirCodesAndBack) {
  const std::pair<std::uint32_t, speed_t> cases[] = {
      {50, B50},       {300, B300},       {1200, B1200},     {1800, B1800},     {2400, B2400},
      {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {921600, B921600},
  };
  // Each pair is checked in both directions, so a code filed under the wrong rate fails on its own
  // line, with the rate printed.
  for (const auto& [baud, speed] : cases) {
    EXPECT_EQ(platform::SpeedOfBaud(baud), speed) << baud;
    EXPECT_EQ(platform::BaudOfSpeed(speed), baud) << baud;
  }
}

TEST(SerialSpeed, OtherRatesHaveNoCode) {
  // 14400 and 76800 lie between listed rates, so rounding to a neighbour would fail here. Zero
  // must give nothing rather than B0, which asks termios to drop the line.
  for (const std::uint32_t baud : {0u, 96u, 12345u, 14400u, 76800u, 1000000u}) {
    EXPECT_EQ(platform::SpeedOfBaud(baud), std::nullopt) << baud;
  }
  EXPECT_EQ(platform::BaudOfSpeed(B0), std::nullopt) << "the hang-up code is no speed";
}

}  // namespace
