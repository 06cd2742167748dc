// The usb: and usb-path: names of a Windows USB adapter, from what the registry's device tree holds.
#include <gtest/gtest.h>

#include "platform/windows_usb_names.h"

namespace {

using namespace platform::windows;

TEST(WindowsUsbNames, LocationIsHubAndPort) {
  const struct {
    const char* location;
    const char* path;
  } cases[] = {{"Port_#0003.Hub_#0002", "2-3"}, {"Port_#0012.Hub_#0001", "1-12"}, {"USB Serial Converter", ""},
               {"Port_#.Hub_#0002", ""},        {"Port_#0000.Hub_#0002", ""},      {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(UsbPathOfLocation(c.location), c.path) << c.location;
}

TEST(WindowsUsbNames, AnInstanceNameWindowsMadeUpIsNoSerial) {
  EXPECT_EQ(UsbSerialOfInstance("A10K7XQ2"), "A10K7XQ2");
  EXPECT_EQ(UsbSerialOfInstance("5&2c3e4f&0&3"), "");
  EXPECT_EQ(UsbSerialOfInstance(""), "");
}

// The FTDI driver names its port after the USB serial and a channel letter; the parent is found by both.
TEST(WindowsUsbNames, AnFtdiPortsParentIsTheUsbDeviceWithItsSerial) {
  const std::vector<UsbDeviceEntry> usb = {{"VID_0403&PID_6001", "A10K7XQ2", "Port_#0003.Hub_#0002"},
                                           {"VID_0403&PID_6001", "A10K", "Port_#0001.Hub_#0001"},
                                           {"VID_0403&PID_6010", "FT2232X", "Port_#0004.Hub_#0001"},
                                           {"VID_0403&PID_6001", "5&1a&0&2", "Port_#0002.Hub_#0001"}};
  EXPECT_EQ(FtdiParent("VID_0403+PID_6001+A10K7XQ2A", usb), &usb[0]) << "the longest serial that fits";
  EXPECT_EQ(FtdiParent("vid_0403+pid_6001+a10k7xq2a", usb), &usb[0]) << "letter case is no part of a name";
  EXPECT_EQ(FtdiParent("VID_0403+PID_6010+FT2232XB", usb), &usb[2]) << "the second channel";
  EXPECT_EQ(FtdiParent("VID_0403+PID_6010+A10K7XQ2A", usb), nullptr) << "other ids";
  EXPECT_EQ(FtdiParent("VID_0403+PID_6001+ZZZA", usb), nullptr);
  EXPECT_EQ(FtdiParent("VID_0403", usb), nullptr);
}

}  // namespace
