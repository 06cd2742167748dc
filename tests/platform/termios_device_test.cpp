// The termios device on pseudo-terminals: exclusive open, modem lines on a device without them, and
// reads that return what arrived when the total timeout ends.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/serial_device.h"
#include "tests/platform/pty.h"

namespace {

TEST(TermiosDevice, SecondOpenOfAHeldPortIsRefused) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto first = platform::MakeTermiosDevice(platform::RealClock());
  auto second = platform::MakeTermiosDevice(platform::RealClock());
  ASSERT_EQ(first->Open(pty.Path()), 0);
  EXPECT_EQ(second->Open(pty.Path()), EBUSY);
  EXPECT_FALSE(second->IsOpen());
  EXPECT_TRUE(first->Close());
  EXPECT_EQ(second->Open(pty.Path()), 0);
}

TEST(TermiosDevice, MissingAndNonTerminalPathsAreRefusedWithTheirCause) {
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  EXPECT_EQ(device->Open("/dev/hlx520-no-such-port"), ENOENT);
  EXPECT_EQ(device->Open(""), ENOENT);
  EXPECT_EQ(device->Open("/dev/null"), ENOTTY);
  EXPECT_FALSE(device->IsOpen());
}

TEST(TermiosDevice, ModemLinesOnAPseudoTerminalAreNotAnError) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  ASSERT_EQ(device->Open(pty.Path()), 0);
  EXPECT_TRUE(device->SetModemLines(true, false));
  EXPECT_EQ(device->ProviderSubType(), platform::kSubtypeRs232);
}

TEST(TermiosDevice, UnsupportedSettingsAreRefused) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  ASSERT_EQ(device->Open(pty.Path()), 0);
  EXPECT_FALSE(device->Configure({12345, platform::Parity::kNone, 8, 2}));
  EXPECT_TRUE(device->Configure({115200, platform::Parity::kNone, 8, 2}));
}

TEST(TermiosDevice, ReadReturnsWhatArrivedByTheDeadline) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  ASSERT_EQ(device->Open(pty.Path()), 0);
  pty.Send({1, 2, 3});
  std::uint8_t buf[8] = {};
  EXPECT_EQ(device->Read(buf, 8, 1000), 3);
  EXPECT_EQ(buf[2], 3);
  pty.Send({4, 5});
  EXPECT_EQ(device->Read(buf, 2, 5000), 2) << "a complete read returns at once";
}

}  // namespace
