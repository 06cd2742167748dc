// What Windows's answers mean: COM names as --port and the registry give them, the hardware ids and
// friendly names SetupAPI gives, and the error codes of the serial calls, the ones a pulled adapter gives
// included (Wine cannot show those, so they are checked here, on every system).
#include "platform/windows_answers.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::windows;
using platform::SerialError;

TEST(WindowsAnswers, ComNumbers) {
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"COM1", 1},       {"com7", 7},       {"COM12", 12},    {"\\\\.\\COM12", 12}, {"\\\\.\\com255", 255},
      {"COM256", 0},     {"COM0", 0},       {"COM07", 0},     {"COM", 0},           {"COM3x", 0},
      {"LPT1", 0},       {"12", 0},         {"", 0},          {"\\\\.\\", 0},       {"/dev/ttyUSB0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ComNumberOf(c.name), c.number) << c.name;
  EXPECT_EQ(ComPath(12), "\\\\.\\COM12");
  EXPECT_EQ(ComNumberOf(ComPath(200)), 200);
}

TEST(WindowsAnswers, UsbIdsOfHardwareIds) {
  const struct {
    const char* hardwareId;
    const char* usbId;
  } cases[] = {
      {"USB\\VID_0403&PID_6001&REV_0600", "0403:6001"},
      {"usb\\vid_10c4&pid_ea60", "10c4:ea60"},
      {"FTDIBUS\\VID_0403+PID_6015+DN05ABCD\\0000", "0403:6015"},
      {"USB\\VID_067B&PID_2303&REV_0300&MI_00", "067b:2303"},
      {"ACPI\\PNP0501", ""},
      {"USB\\VID_04&PID_6001", ""},
      {"USB\\VID_0403", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UsbIdOfHardwareId(c.hardwareId), c.usbId) << c.hardwareId;
}

TEST(WindowsAnswers, DescriptionsOfFriendlyNames) {
  const struct {
    const char* friendly;
    const char* description;
  } cases[] = {
      {"USB Serial Port (COM5)", "USB Serial Port"},
      {"Communications Port (COM1) ", "Communications Port"},
      {"Prolific USB-to-Serial Comm Port (COM12)", "Prolific USB-to-Serial Comm Port"},
      {"Adapter (rev 2)", "Adapter (rev 2)"},
      {"Plain", "Plain"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DescriptionOfFriendlyName(c.friendly), c.description) << c.friendly;
}

TEST(WindowsAnswers, ErrorsOfOpen) {
  EXPECT_EQ(OpenErrorOf(0), SerialError::kNone);
  EXPECT_EQ(OpenErrorOf(kErrorFileNotFound), SerialError::kNotFound);
  // Another program has the port: Windows says "access denied", which is a busy port, not a permission.
  EXPECT_EQ(OpenErrorOf(kErrorAccessDenied), SerialError::kBusy);
  EXPECT_EQ(OpenErrorOf(kErrorSharingViolation), SerialError::kBusy);
  EXPECT_EQ(OpenErrorOf(kErrorNotSupported), SerialError::kNotATerminal);
  EXPECT_EQ(OpenErrorOf(12345), SerialError::kIo);
}

// A USB adapter pulled out mid-write fails ReadFile and WriteFile with one of these, depending on the
// driver: each must end the Write as a hang-up, as it does on Linux.
TEST(WindowsAnswers, PulledAdapterIsAHangUp) {
  for (const std::uint32_t code : {kErrorBadCommand, kErrorGenFailure, kErrorOperationAborted, kErrorDeviceNotConnected,
                                   kErrorDeviceRemoved, kErrorNoSuchDevice, kErrorFileNotFound}) {
    EXPECT_EQ(IoErrorOf(code), SerialError::kHungUp) << code;
  }
  EXPECT_EQ(IoErrorOf(0), SerialError::kNone);
  EXPECT_EQ(IoErrorOf(kErrorSemTimeout), SerialError::kTimeout);
  EXPECT_EQ(IoErrorOf(kErrorInvalidParameter), SerialError::kUnsupported);
  EXPECT_EQ(IoErrorOf(12345), SerialError::kIo);
}

TEST(WindowsAnswers, ModemLinesADriverDoesNotHave) {
  EXPECT_TRUE(NoModemLines(kErrorInvalidFunction));
  EXPECT_TRUE(NoModemLines(kErrorNotSupported));
  EXPECT_TRUE(NoModemLines(kErrorInvalidParameter));
  EXPECT_FALSE(NoModemLines(kErrorGenFailure));
  EXPECT_FALSE(NoModemLines(kErrorAccessDenied));
}

}  // namespace
