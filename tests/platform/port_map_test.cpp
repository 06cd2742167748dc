// COM numbering over a fixture of the kernel's tty class: USB adapters first, absent UARTs left out,
// numbers compared as numbers, and pins from the environment and from the process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/port_map.h"

namespace fs = std::filesystem;

namespace {

class PortMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("hlx_portmap_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    const fs::path usbDevice = root_ / "devices/usb1/1-1";
    Write(usbDevice / "idVendor", "0403");
    Write(usbDevice / "manufacturer", "Acme");
    Write(usbDevice / "product", "USB Serial");
    AddTty("ttyUSB10", root_ / "devices/usb1/1-2/1-2:1.0");
    AddTty("ttyUSB2", usbDevice / "1-1:1.0");
    AddTty("ttyACM0", root_ / "devices/usb2/2-1/2-1:1.0");
    AddTty("ttyS1", root_ / "devices/platform/serial8250/1", "4");
    AddTty("ttyS0", root_ / "devices/platform/serial8250/0", "0");  // absent
    fs::create_directories(root_ / "class/tty/tty0");                // virtual console: no device
  }
  void TearDown() override {
    for (int n : {2, 9}) platform::PinPort(n, "");
    ::unsetenv("HLX520_COM2");
    fs::remove_all(root_);
  }

  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  void AddTty(const std::string& name, const fs::path& device, const std::string& type = "") {
    fs::create_directories(device);
    const fs::path entry = root_ / "class/tty" / name;
    fs::create_directories(entry);
    fs::create_directory_symlink(device, entry / "device");
    if (!type.empty()) Write(entry / "type", type);
  }
  platform::PortMap Map() const { return platform::PortMap((root_ / "class/tty").string(), "/dev"); }

  fs::path root_;
};

std::vector<std::pair<int, std::string>> Numbers(const std::vector<platform::PortInfo>& ports) {
  std::vector<std::pair<int, std::string>> out;
  for (const auto& p : ports) out.emplace_back(p.number, p.path);
  return out;
}

TEST_F(PortMapTest, UsbAdaptersFirstThenOtherPortsByNameAndNumber) {
  const auto ports = Map().List();
  EXPECT_EQ(Numbers(ports), (std::vector<std::pair<int, std::string>>{
                                {1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB2"}, {3, "/dev/ttyUSB10"}, {4, "/dev/ttyS1"}}));
  EXPECT_EQ(ports[1].description, "Acme USB Serial");
  EXPECT_EQ(ports[3].description, "");
}

TEST_F(PortMapTest, PinnedNumbersAreSkippedAndPinnedDevicesNotNumberedTwice) {
  ::setenv("HLX520_COM2", "/dev/pts/42", 1);
  platform::PinPort(9, "/dev/ttyUSB2");
  const platform::PortMap map = Map();
  EXPECT_EQ(Numbers(map.List()), (std::vector<std::pair<int, std::string>>{{1, "/dev/ttyACM0"},
                                                                            {2, "/dev/pts/42"},
                                                                            {3, "/dev/ttyUSB10"},
                                                                            {4, "/dev/ttyS1"},
                                                                            {9, "/dev/ttyUSB2"}}));
  EXPECT_EQ(map.PathOf(3), "/dev/ttyUSB10") << "a lookup of one number agrees with the whole list";
  EXPECT_EQ(map.NumberOf("/dev/ttyUSB2"), 9);
  EXPECT_EQ(map.PathOf(5), "");
  EXPECT_EQ(map.PathOf(0), "");
}

TEST_F(PortMapTest, DevicePinnedThroughASymlinkIsNotNumberedTwice) {
  const fs::path dev = root_ / "dev";
  Write(dev / "ttyUSB2", "");
  fs::create_directories(dev / "serial/by-id");
  fs::create_symlink("../../ttyUSB2", dev / "serial/by-id/usb-Acme_USB_Serial-if00");
  const std::string byId = (dev / "serial/by-id/usb-Acme_USB_Serial-if00").string();
  platform::PinPort(9, byId);
  const platform::PortMap map((root_ / "class/tty").string(), dev.string());
  EXPECT_EQ(Numbers(map.List()), (std::vector<std::pair<int, std::string>>{{1, (dev / "ttyACM0").string()},
                                                                            {2, (dev / "ttyUSB10").string()},
                                                                            {3, (dev / "ttyS1").string()},
                                                                            {9, byId}}));
  EXPECT_EQ(map.NumberOf((dev / "ttyUSB2").string()), 9) << "the device's own name finds its pinned number";
}

TEST_F(PortMapTest, InProcessPinWinsOverTheEnvironment) {
  ::setenv("HLX520_COM2", "/dev/pts/42", 1);
  platform::PinPort(2, "/dev/pts/43");
  EXPECT_EQ(Map().PathOf(2), "/dev/pts/43");
  platform::PinPort(2, "");
  EXPECT_EQ(Map().PathOf(2), "/dev/pts/42");
}

}  // namespace
