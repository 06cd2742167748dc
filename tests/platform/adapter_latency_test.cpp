// A USB adapter's latency while the termios device has it open: the driver's low-latency flag is set and
// the adapter's sysfs latency_timer is 1, and both are as they were once the line is let go, whichever way
// it is let go: closed, closed after a failed configuration, dropped with the device, or released by an
// interrupt. A driver that refuses the flag leaves a working port. The adapter is a pseudo-terminal filed
// as ttyUSB0 in a fixture sysfs; the driver's flags are a stand-in that the test can read and refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/line_release.h"
#include "platform/posix/serial_termios.h"
#include "testing/platform/pty.h"
#include "tests/platform/sysfs_tree.h"

namespace {

using platform::SerialError;

// The driver's serial-information flags as the device sees them; plain functions, as the device takes them.
struct FakeDriver {
  int flags = 0;
  int getError = 0;
  int setError = 0;
};
FakeDriver g_driver;

int GetFlags(int, int& flags) {
  if (g_driver.getError != 0) return g_driver.getError;
  flags = g_driver.flags;
  return 0;
}

int SetFlags(int, int flags) {
  if (g_driver.setError != 0) return g_driver.setError;
  g_driver.flags = flags;
  return 0;
}

constexpr int kOtherFlags = 0x0040;  // a flag of the driver's own that must survive

class AdapterLatencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Ok());
    tree_.AddUsbSerial("ttyUSB0", "1-2");
    struct stat st {};
    ASSERT_EQ(::stat(pty_.Path().c_str(), &st), 0);
    tree_.NumberDevice(::major(st.st_rdev), ::minor(st.st_rdev), "ttyUSB0");
    timer_ = tree_.SysRoot() + "/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/latency_timer";
    test_sysfs::SysfsTree::Write(timer_, "16");
    g_driver = {kOtherFlags, 0, 0};
    options_.sysRoot = tree_.SysRoot();
    options_.lockDir = tree_.SysRoot();
    options_.serialFlags = {GetFlags, SetFlags};
  }

  std::unique_ptr<platform::SerialDevice> Device() const {
    return platform::MakeTermiosDevice(platform::RealClock(), options_);
  }
  std::string Timer() const {
    std::ifstream in(timer_);
    std::string value;
    in >> value;
    return value;
  }

  test_pty::Pty pty_;
  test_sysfs::SysfsTree tree_{"latency"};
  std::string timer_;
  platform::TermiosOptions options_;
};

// The ways an open line is let go.
struct LetGoCase {
  const char* name;
  void (*letGo)(std::unique_ptr<platform::SerialDevice>& device, platform::TermiosOptions& options);
};

const LetGoCase kLetGo[] = {
    {"Closed", [](auto& device, auto&) { EXPECT_EQ(device->Close(), SerialError::kNone); }},
    {"ClosedAfterAFailedConfiguration",
     [](auto& device, auto&) {
       EXPECT_EQ(device->Configure({19200, platform::Parity::kNone, 8, 4}), SerialError::kUnsupported);
       EXPECT_EQ(g_driver.flags & platform::kLowLatencyFlag, platform::kLowLatencyFlag) << "still lowered while open";
       EXPECT_EQ(device->Close(), SerialError::kNone);
     }},
    {"Dropped", [](auto& device, auto&) { device.reset(); }},
    {"Interrupted", [](auto&, auto&) { platform::ReleaseOpenLine(); }},
};

class LetGo : public AdapterLatencyTest, public ::testing::WithParamInterface<LetGoCase> {};

TEST_P(LetGo, LowersTheLatencyWhileOpenAndRestoresItAfter) {
  // The adapter keeps one stop bit whatever it is asked, so that a configuration can fail.
  options_.afterApply = [](int fd) {
    termios t{};
    ::tcgetattr(fd, &t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    ::tcsetattr(fd, TCSANOW, &t);
  };
  auto device = Device();
  ASSERT_EQ(device->Open(pty_.Path()), SerialError::kNone);
  EXPECT_EQ(g_driver.flags, kOtherFlags | platform::kLowLatencyFlag);
  EXPECT_EQ(Timer(), "1");
  GetParam().letGo(device, options_);
  EXPECT_EQ(g_driver.flags, kOtherFlags);
  EXPECT_EQ(Timer(), "16");
}

INSTANTIATE_TEST_SUITE_P(Paths, LetGo, ::testing::ValuesIn(kLetGo),
                         [](const auto& p) { return std::string(p.param.name); });

// Drivers that will not take the flag, or have it set already: the port opens, the timer is lowered all
// the same, and the flags end as they began.
struct DriverCase {
  const char* name;
  FakeDriver driver;
  int flagsWhileOpen;
};

const DriverCase kDrivers[] = {
    {"NoSerialInformation", {kOtherFlags, ENOTTY, 0}, kOtherFlags},  // as pseudo-terminals answer
    {"FlagRefused", {kOtherFlags, 0, EPERM}, kOtherFlags},
    {"FlagAlreadySet", {kOtherFlags | platform::kLowLatencyFlag, 0, 0}, kOtherFlags | platform::kLowLatencyFlag},
};

class Drivers : public AdapterLatencyTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(Drivers, RefusalIsNoErrorAndNothingIsLeftChanged) {
  const DriverCase& c = GetParam();
  g_driver = c.driver;
  auto device = Device();
  ASSERT_EQ(device->Open(pty_.Path()), SerialError::kNone);
  EXPECT_EQ(device->Configure({19200, platform::Parity::kNone, 8, 2}), SerialError::kNone);
  EXPECT_EQ(g_driver.flags, c.flagsWhileOpen);
  EXPECT_EQ(Timer(), "1");
  EXPECT_EQ(device->Close(), SerialError::kNone);
  EXPECT_EQ(g_driver.flags, c.driver.flags);
  EXPECT_EQ(Timer(), "16");
}

INSTANTIATE_TEST_SUITE_P(Refusals, Drivers, ::testing::ValuesIn(kDrivers),
                         [](const auto& p) { return std::string(p.param.name); });

// An adapter without a latency_timer (most that are not FTDI) and the kernel's own answer on a
// pseudo-terminal: the port opens and works.
TEST_F(AdapterLatencyTest, NoTimerAndTheKernelsOwnFlagsOpenAsBefore) {
  std::filesystem::remove(timer_);
  options_.serialFlags = {};
  auto device = Device();
  ASSERT_EQ(device->Open(pty_.Path()), SerialError::kNone);
  EXPECT_EQ(device->Configure({19200, platform::Parity::kNone, 8, 2}), SerialError::kNone);
  EXPECT_FALSE(std::filesystem::exists(timer_)) << "no timer file is made up";
  EXPECT_EQ(device->Close(), SerialError::kNone);
}

}  // namespace
