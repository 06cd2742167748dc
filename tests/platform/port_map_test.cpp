// COM numbering over a fixture of the kernel's tty class: USB adapters first, absent UARTs left out,
// numbers compared as numbers, pins from the environment and from the process, and numbers that stay
// with their devices while adapters come and go.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/port_list.h"
#include "platform/port_map.h"
#include "tests/platform/sysfs_tree.h"

namespace fs = std::filesystem;

namespace {

using Numbering = std::vector<std::pair<int, std::string>>;

class PortMapTest : public ::testing::Test {
 protected:
  // The devices are added out of order, ttyUSB10 before ttyUSB2, so that the expected numbers can
  // come only from sorting and not from the order of creation.
  void SetUp() override {
    tree_.AddUsbSerial("ttyUSB10", "1-2");
    tree_.AddUsbSerial("ttyUSB2", "1-1", {"0403", "6001", "Acme", "USB Serial"});
    tree_.AddAcm("ttyACM0", "2-1");
    tree_.AddUart("ttyS1", "4");
    tree_.AddUart("ttyS0", "0");  // absent
    tree_.AddVirtual("tty0");      // virtual console: no device
  }
  void TearDown() override {
    // Pins and environment variables belong to the process, not to a map, and would leak into the
    // next test. An empty path takes a pin away. A test that pins another number must add it to
    // this list.
    for (int n : {2, 5, 9}) platform::PinPort(n, "");
    ::unsetenv("HLX520_COM2");
  }

  Numbering Numbers(const std::vector<platform::PortInfo>& ports) const {
    Numbering out;
    for (const auto& p : ports) out.emplace_back(p.number, p.path);
    return out;
  }
  // The map is taken as non-const because it remembers the numbers it hands out; listing the same
  // map again after a change is how the tests see numbers stay.
  Numbering List(platform::PortMap& map) const { return Numbers(map.List()); }
  std::string Dev(const std::string& name) const { return dev_ + "/" + name; }

  // The tree must be declared before the map, whose initializer asks it for its tty root; members
  // are built in the order of declaration.
  test_sysfs::SysfsTree tree_{"portmap"};
  std::string dev_ = "/dev";
  platform::PortMap map_{tree_.TtyRoot(), "/dev"};
};

TEST_F(PortMapTest, UsbAdaptersFirstThenOtherPortsByNameAndNumber) {
  const auto ports = map_.List();
  // By plain text ttyS1 would come before ttyUSB2, and ttyUSB10 before ttyUSB2. USB devices go
  // first as a group, and the digits at the end compare as numbers.
  EXPECT_EQ(Numbers(ports), (Numbering{{1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB2"}, {3, "/dev/ttyUSB10"}, {4, "/dev/ttyS1"}}));
  EXPECT_EQ(ports[1].description, "Acme USB Serial");
  EXPECT_EQ(ports[1].usbId, "0403:6001");
  EXPECT_EQ(ports[3].description, "");
  EXPECT_EQ(ports[3].usbId, "");
}

TEST_F(PortMapTest, PinnedNumbersAreSkippedAndPinnedDevicesNotNumberedTwice) {
  ::setenv("HLX520_COM2", "/dev/pts/42", 1);
  platform::PinPort(9, "/dev/ttyUSB2");
  // Numbers 2 and 9 are taken by pins, so the remaining devices fill 1, 3 and 4, and ttyUSB2
  // appears under 9 alone.
  EXPECT_EQ(List(map_), (Numbering{{1, "/dev/ttyACM0"}, {2, "/dev/pts/42"}, {3, "/dev/ttyUSB10"}, {4, "/dev/ttyS1"},
                                   {9, "/dev/ttyUSB2"}}));
  EXPECT_EQ(map_.PathOf(3), "/dev/ttyUSB10") << "a lookup of one number agrees with the whole list";
  EXPECT_EQ(map_.NumberOf("/dev/ttyUSB2"), 9);
  EXPECT_EQ(map_.PathOf(5), "");
  EXPECT_EQ(map_.PathOf(0), "");
}

TEST_F(PortMapTest, DevicePinnedThroughASymlinkIsNotNumberedTwice) {
  const fs::path dev = tree_.DevRoot();
  test_sysfs::SysfsTree::Write(dev / "ttyUSB2", "");
  fs::create_directories(dev / "serial/by-id");
  // A relative link target counts from the link's own folder, so two steps up from serial/by-id
  // lead back to the node written above.
  fs::create_symlink("../../ttyUSB2", dev / "serial/by-id/usb-Acme_USB_Serial-if00");
  const std::string byId = (dev / "serial/by-id/usb-Acme_USB_Serial-if00").string();
  platform::PinPort(9, byId);
  // The fixture's own map looks in the real /dev, where this link does not exist, so the test
  // needs a map on the fixture's device folder.
  platform::PortMap map(tree_.TtyRoot(), dev.string());
  // The pinned port is listed by the path it was pinned with, not by the device behind the link,
  // and ttyUSB10 moves up to 2.
  EXPECT_EQ(List(map), (Numbering{{1, (dev / "ttyACM0").string()},
                                  {2, (dev / "ttyUSB10").string()},
                                  {3, (dev / "ttyS1").string()},
                                  {9, byId}}));
  EXPECT_EQ(map.NumberOf((dev / "ttyUSB2").string()), 9) << "the device's own name finds its pinned number";
}

TEST_F(PortMapTest, InProcessPinWinsOverTheEnvironment) {
  ::setenv("HLX520_COM2", "/dev/pts/42", 1);
  platform::PinPort(2, "/dev/pts/43");
  EXPECT_EQ(map_.PathOf(2), "/dev/pts/43");
  // Taking the pin away must uncover the environment's path again, so the pin may hide that value
  // but not replace it.
  platform::PinPort(2, "");
  EXPECT_EQ(map_.PathOf(2), "/dev/pts/42");
}

TEST_F(PortMapTest, NumbersStayWithTheirDevicesWhileAdaptersComeAndGo) {
  ASSERT_EQ(List(map_), (Numbering{{1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB2"}, {3, "/dev/ttyUSB10"}, {4, "/dev/ttyS1"}}));

  // A new adapter would sort first, and the one on 2 leaves: nobody else moves, 2 leads nowhere.
  tree_.AddUsbSerial("ttyUSB0", "1-4");
  tree_.Remove("ttyUSB2");
  // The newcomer gets 5, although 2 has just become free: a program that still holds 2 must not
  // reach a different device.
  EXPECT_EQ(List(map_), (Numbering{{1, "/dev/ttyACM0"}, {3, "/dev/ttyUSB10"}, {4, "/dev/ttyS1"}, {5, "/dev/ttyUSB0"}}));
  EXPECT_EQ(map_.PathOf(2), "") << "the number of a device that left opens nothing";

  // The modem comes back on the same connector under another kernel name: it keeps its number.
  tree_.Remove("ttyACM0");
  // The connector 2-1 is the same as before and only the kernel name differs, so the connector is
  // what ties the device to number 1.
  tree_.AddAcm("ttyACM1", "2-1");
  EXPECT_EQ(map_.PathOf(1), "/dev/ttyACM1");
  EXPECT_EQ(map_.NumberOf("/dev/ttyACM1"), 1);
}

TEST_F(PortMapTest, ByPathLinksKeepAnAdaptersNumberAcrossNames) {
  const fs::path dev = tree_.DevRoot();
  for (const char* node : {"ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS1"}) test_sysfs::SysfsTree::Write(dev / node, "");
  fs::create_directories(dev / "serial/by-path");
  const fs::path link = dev / "serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0";
  fs::create_symlink("../../ttyUSB2", link);
  platform::PortMap map(tree_.TtyRoot(), dev.string());
  // This first lookup also makes the map number the adapter while the link still leads to ttyUSB2;
  // without it there would be no earlier number to keep.
  EXPECT_EQ(map.NumberOf((dev / "ttyUSB2").string()), 2);

  // Unplugged and plugged into the same connector, the adapter comes back as ttyUSB3.
  tree_.Remove("ttyUSB2");
  // The connector name differs from the first one, 1-1, on purpose: only the by-path link can then
  // carry number 2 over to ttyUSB3.
  tree_.AddUsbSerial("ttyUSB3", "1-1b");
  test_sysfs::SysfsTree::Write(dev / "ttyUSB3", "");
  // The old link has to go first, since create_symlink fails on a name that exists.
  fs::remove(link);
  fs::create_symlink("../../ttyUSB3", link);
  EXPECT_EQ(map.PathOf(2), (dev / "ttyUSB3").string());
}

TEST_F(PortMapTest, PathWithoutANumberGetsOneNothingHadAndKeepsIt) {
  // Numbers 1 to 4 go to the fixture's devices here, so the first number left for a bare path is
  // 5.
  map_.List();
  EXPECT_EQ(map_.NumberFor("/dev/ttyUSB10"), 3) << "a device's own number";
  const int n = map_.NumberFor("/dev/pts/77");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(map_.PathOf(n), "/dev/pts/77");
  EXPECT_EQ(map_.NumberFor("/dev/pts/77"), n);
  // Even with any pin on 5 cleared, the new adapter must get 6, because 5 has been handed out
  // once.
  platform::PinPort(n, "");
  tree_.AddUsbSerial("ttyUSB0", "1-4");
  EXPECT_EQ(map_.NumberOf("/dev/ttyUSB0"), 6) << "a number once handed out is not given to a newcomer";
}

// One device, whatever names lead to it: a character device by its number, so a link made anywhere and
// the node agree; any other path by where it leads.
TEST(SameDevice, ANodeAndALinkToItAreOneDeviceAndTwoNodesAreTwo) {
  const fs::path dir = fs::temp_directory_path() / ("hlx_same_device_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::create_symlink("/dev/null", dir / "cable");
  std::ofstream(dir / "file") << "";
  fs::create_symlink(dir / "file", dir / "file-link");
  EXPECT_EQ(platform::SameDeviceKey((dir / "cable").string()), platform::SameDeviceKey("/dev/null"));
  EXPECT_NE(platform::SameDeviceKey("/dev/null"), platform::SameDeviceKey("/dev/zero"));
  EXPECT_EQ(platform::SameDeviceKey((dir / "file-link").string()), platform::SameDeviceKey((dir / "file").string()));
  EXPECT_EQ(platform::SameDeviceKey("/dev/hlx520-not-there"), "/dev/hlx520-not-there");
  fs::remove_all(dir);
}

}  // namespace
