// The Win32 serial device on two COM ports joined back to back (under Wine, two ends of a pseudo-terminal
// pair; scripts/test-windows.sh names them in HLX520_TEST_COM_A and HLX520_TEST_COM_B): bytes across,
// the read deadline, dropping input, a port that is taken, and names that are no port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/port_list.h"
#include "platform/port_map.h"
#include "platform/serial_device.h"
#include "platform/windows_answers.h"

namespace {

using platform::SerialError;

// An unset variable gives an empty string, which SetUp takes as the sign to skip. A set one goes
// through the COM number and back, so "COM12" becomes the full device path "\\.\COM12" that Open
// is given.
std::string PortFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? platform::windows::ComPath(platform::windows::ComNumberOf(value)) : std::string();
}

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pathA_ = PortFromEnvironment("HLX520_TEST_COM_A");
    pathB_ = PortFromEnvironment("HLX520_TEST_COM_B");
    // Both names are needed, since every test of this fixture relies on the two ends. GTEST_SKIP
    // also returns from SetUp, so no port is opened and the test body does not run.
    if (pathA_.empty() || pathB_.empty()) GTEST_SKIP() << "no COM ports joined back to back (HLX520_TEST_COM_A/B)";
    ASSERT_EQ(a_->Open(pathA_), SerialError::kNone) << a_->LastErrno();
    ASSERT_EQ(b_->Open(pathB_), SerialError::kNone) << b_->LastErrno();
    // Both ends get the same speed and framing, as bytes would not cross intact between ports set
    // differently.
    for (auto* device : {a_.get(), b_.get()}) {
      ASSERT_EQ(device->Configure({19200, platform::Parity::kNone, 8, 2}), SerialError::kNone);
      ASSERT_EQ(device->SetModemLines(true, false), SerialError::kNone);
    }
  }

  std::string pathA_, pathB_;
  std::unique_ptr<platform::SerialDevice> a_ = platform::MakeSystemDevice(platform::RealClock());
  std::unique_ptr<platform::SerialDevice> b_ = platform::MakeSystemDevice(platform::RealClock());
};

TEST_F(ComPortTest, BytesCrossInBothDirections) {
  // Values that a port left in a text or flow control mode would change or swallow: NUL, CR, LF,
  // Ctrl-Z, and XON and XOFF (0x11, 0x13).
  const std::uint8_t sent[] = {0x00, 0x11, 0x0D, 0x0A, 0x1A, 0xFF, 0x13, 0x11};
  ASSERT_EQ(a_->Write(sent, sizeof sent), SerialError::kNone);
  std::uint8_t got[sizeof sent] = {};
  EXPECT_EQ(b_->Read(got, sizeof got, 5000), (platform::ReadResult{sizeof sent, SerialError::kNone}));
  EXPECT_EQ(std::string(got, got + sizeof got), std::string(sent, sent + sizeof sent));
  ASSERT_EQ(b_->Write(sent, 3), SerialError::kNone);
  EXPECT_EQ(a_->Read(got, 3, 5000), (platform::ReadResult{3, SerialError::kNone}));
}

TEST_F(ComPortTest, AShortReadEndsAtItsDeadlineWithWhatCame) {
  const std::uint8_t sent[] = {1, 2, 3};
  ASSERT_EQ(a_->Write(sent, sizeof sent), SerialError::kNone);
  std::uint8_t got[5] = {};
  // Five bytes are asked for and three were sent, so the read waits out its 500 ms, then reports
  // the count and the timeout together.
  const platform::ReadResult r = b_->Read(got, sizeof got, 500);
  EXPECT_EQ(r.count, 3u);
  EXPECT_EQ(r.error, SerialError::kTimeout);
  // The input is empty by now; a zero timeout must return at once with nothing.
  EXPECT_EQ(b_->Read(got, 1, 0), (platform::ReadResult{0, SerialError::kTimeout}));
}

TEST_F(ComPortTest, FlushDropsWhatWasNotRead) {
  const std::uint8_t stale[] = {9, 9, 9};
  ASSERT_EQ(a_->Write(stale, sizeof stale), SerialError::kNone);
  // The stale bytes need time to reach the other end. Flushed too early, they would arrive
  // afterwards and be read as fresh.
  platform::RealClock().Sleep(300);
  ASSERT_EQ(b_->FlushInput(), SerialError::kNone);
  const std::uint8_t fresh[] = {7};
  ASSERT_EQ(a_->Write(fresh, 1), SerialError::kNone);
  // Room for two bytes although one is sent: a stale byte that survived the flush would raise the
  // count to 2.
  std::uint8_t got[2] = {};
  EXPECT_EQ(b_->Read(got, 2, 500).count, 1u);
  EXPECT_EQ(got[0], 7);
}

TEST_F(ComPortTest, APortThatIsOpenIsBusyToTheNext) {
  auto other = platform::MakeSystemDevice(platform::RealClock());
  // The fixture's own device has held this port since SetUp. Once it closes, the same second
  // device must succeed, so a refused Open may be tried again.
  EXPECT_EQ(other->Open(pathA_), SerialError::kBusy);
  ASSERT_EQ(a_->Close(), SerialError::kNone);
  EXPECT_EQ(other->Open(pathA_), SerialError::kNone);
}

TEST_F(ComPortTest, IsAnRs232Port) { EXPECT_EQ(a_->IsSerialPort(), platform::SerialCheck::kYes); }

// A plain TEST without the fixture, so it runs even where no ports are joined.
TEST(ComPortNames, WhatIsNoPort) {
  auto device = platform::MakeSystemDevice(platform::RealClock());
  EXPECT_EQ(device->Open("\\\\.\\COM249"), SerialError::kNotFound);
  EXPECT_EQ(device->Open(""), SerialError::kNotFound);
  { std::ofstream("plain-file.txt") << "not a port"; }
  // This name exists, unlike the two above, so the answer is a different error.
  EXPECT_EQ(device->Open("plain-file.txt"), SerialError::kNotATerminal);
  EXPECT_FALSE(device->IsOpen());
}

// Windows names its ports itself: a COM number is the port of that name, listed or not.
TEST(ComPortNames, NumbersAreTheSystemsOwn) {
  platform::PortMap map;
  EXPECT_EQ(map.PathOf(12), "\\\\.\\COM12");
  // The two directions differ: a path is formed from the number alone, while a number is given
  // only for a port that is present. This relies on the machine having no COM12.
  EXPECT_EQ(map.NumberOf("\\\\.\\COM12"), 0);  // not present: no number given
  for (const platform::PortInfo& p : map.List()) EXPECT_EQ(platform::windows::ComNumberOf(p.path), p.number);
}

}  // namespace
