// What the device tree tells about a terminal, and the RS-232 decision made from it together with the
// port's answer to the serial-information request: every terminal counts except an on-board UART that
// both report absent. The termios device is asked over the same fixture with injected answers, on a
// pseudo-terminal whose device number the fixture files under the entry of the case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/posix/serial_termios.h"
#include "platform/posix/sysfs_port.h"
#include "testing/platform/pty.h"
#include "tests/platform/sysfs_tree.h"

namespace {

using platform::SerialInfoAnswer;

class SysfsPortTest : public ::testing::Test {
 protected:
  SysfsPortTest() {
    tree_.AddUsbSerial("ttyUSB0", "1-2", {"0403", "6001", "Acme", "USB Serial"}, "A10K7XQ2");
    tree_.AddAcm("ttyACM0", "1-3.4", {"2341", "0043", "", "Radio Cable"});
    tree_.AddUart("ttyS0", "0");
    tree_.AddUart("ttyS1", "4");
    tree_.AddVirtual("tty1");
  }
  platform::TtyFacts Facts(const std::string& tty) const { return platform::ReadTtyEntry(tree_.TtyRoot() + "/" + tty); }

  test_sysfs::SysfsTree tree_{"port"};
};

TEST_F(SysfsPortTest, EntriesTellBusTypeAndUsbIdentity) {
  const platform::TtyFacts usb = Facts("ttyUSB0");
  EXPECT_TRUE(usb.hasDevice && usb.onUsb);
  EXPECT_EQ(usb.subsystem, "usb-serial");
  EXPECT_EQ(usb.uartType, "");
  EXPECT_EQ(usb.vendorId + ":" + usb.productId, "0403:6001");
  EXPECT_EQ(usb.description, "Acme USB Serial");
  EXPECT_EQ(usb.usbSerial, "A10K7XQ2");
  EXPECT_EQ(usb.usbLocation, "1-2") << "the USB device's own name, not its interface's";

  const platform::TtyFacts acm = Facts("ttyACM0");
  EXPECT_TRUE(acm.onUsb);
  EXPECT_EQ(acm.subsystem, "usb");
  EXPECT_EQ(acm.description, "Radio Cable") << "no manufacturer: the product alone";
  EXPECT_EQ(acm.usbSerial, "") << "no serial file";
  EXPECT_EQ(acm.usbLocation, "1-3.4");

  EXPECT_TRUE(Facts("ttyS0").AbsentUart());
  EXPECT_FALSE(Facts("ttyS1").AbsentUart());
  EXPECT_EQ(Facts("ttyS1").subsystem, "platform");
  EXPECT_FALSE(Facts("tty1").hasDevice);
  EXPECT_FALSE(Facts("tty1").AbsentUart()) << "a console is no UART";
}

TEST_F(SysfsPortTest, DeviceNumbersLeadToTheirEntryOrToNoTerminal) {
  tree_.NumberDevice(188, 0, "ttyUSB0");
  tree_.NumberOtherDevice(1, 3, "mem", "null");
  const auto usb = platform::TtyOfDevice(188, 0, tree_.SysRoot());
  ASSERT_TRUE(usb.has_value());
  EXPECT_EQ(usb->name, "ttyUSB0");
  EXPECT_FALSE(platform::TtyOfDevice(1, 3, tree_.SysRoot()).has_value());
  EXPECT_TRUE(platform::SysfsKnowsDevice(1, 3, tree_.SysRoot()));
  EXPECT_FALSE(platform::TtyOfDevice(136, 4, tree_.SysRoot()).has_value());
  EXPECT_FALSE(platform::SysfsKnowsDevice(136, 4, tree_.SysRoot())) << "pseudo-terminal slaves have no entry";
}

struct Rs232Case {
  const char* name;
  SerialInfoAnswer answer;
  const char* tty;  // the entry the device number leads to; "" = none
  bool rs232;
};

class Rs232Decision : public SysfsPortTest, public ::testing::WithParamInterface<Rs232Case> {};

const Rs232Case kRs232Cases[] = {
    // USB-serial and CDC-ACM drivers zero the structure: type 0, and still a serial port.
    {"UsbAdapterZeroedAnswer", {0, 0}, "ttyUSB0", true},
    {"AcmZeroedAnswer", {0, 0}, "ttyACM0", true},
    {"AcmWithoutSerialInfo", {ENOTTY, 0}, "ttyACM0", true},
    {"Absent8250", {0, 0}, "ttyS0", false},
    {"Absent8250NotAnswering", {EIO, 0}, "ttyS0", false},
    {"Present16550A", {0, 4}, "ttyS1", true},
    {"DriverFoundWhatSysfsCalledAbsent", {0, 4}, "ttyS0", true},
    {"PresentUartZeroedAnswer", {0, 0}, "ttyS1", true},
    {"NoEntryNoSerialInfo", {ENOTTY, 0}, "", true},
    {"NoEntryTypeZero", {0, 0}, "", true},
};

TEST_P(Rs232Decision, FromTheAnswerAndTheEntry) {
  const Rs232Case& c = GetParam();
  const std::string tty = c.tty;
  const platform::TtyFacts facts = tty.empty() ? platform::TtyFacts{} : Facts(tty);
  EXPECT_EQ(platform::IsRs232Port(c.answer, tty.empty() ? nullptr : &facts), c.rs232);
}

// The same decision made by the termios device on an open terminal.
TEST_P(Rs232Decision, ByTheTermiosDevice) {
  const Rs232Case& c = GetParam();
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  struct stat st {};
  ASSERT_EQ(::stat(pty.Path().c_str(), &st), 0);
  if (*c.tty != '\0') tree_.NumberDevice(::major(st.st_rdev), ::minor(st.st_rdev), c.tty);
  platform::TermiosOptions options;
  options.sysRoot = tree_.SysRoot();
  options.serialInfo = [&c](int) { return c.answer; };
  auto device = platform::MakeTermiosDevice(platform::RealClock(), options);
  ASSERT_EQ(device->Open(pty.Path()), platform::SerialError::kNone);
  EXPECT_EQ(device->IsSerialPort(), c.rs232 ? platform::SerialCheck::kYes : platform::SerialCheck::kNo);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rs232Decision, ::testing::ValuesIn(kRs232Cases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
