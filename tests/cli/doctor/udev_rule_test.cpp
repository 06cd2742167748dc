// The one udev rule builder of the doctor and of the write's permission cause line, on a fixture machine: for
// a port named by its device, by its by-id link, by its by-path link, and an on-board UART, the rule built is
// applied as udev applies it to the terminal's device (KERNEL and SUBSYSTEM of the device itself, ATTRS of it
// or any device above it), and must match that device and no other.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "platform/posix/file_tree.h"
#include "shop/doctor/posix/udev_target.h"
#include "shop/doctor/udev_rule.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsbPort[] = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0";
constexpr char kUart[] = "sys/devices/platform/serial8250/serial8250:0/ttyS0";

class UdevRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("hlx_udev_rule_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    Write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/idVendor", "0403");
    Write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/idProduct", "6001");
    Write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/serial", "A10K7XQ2");
    Tty("ttyUSB0", kUsbPort);
    Tty("ttyS0", kUart);
    Write("dev/ttyUSB0", "");
    Write("dev/ttyS0", "");
    Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K7XQ2-if00-port0", "../../ttyUSB0");
    Link("dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "../../ttyUSB0");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& rel, const std::string& text) const {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text << (text.empty() ? "" : "\n");
  }
  void Link(const std::string& rel, const std::string& target) const {
    fs::create_directories((root_ / rel).parent_path());
    fs::create_symlink(target, root_ / rel);
  }
  // A terminal's class device below its device, and the class's link to it, as the kernel lays them out.
  void Tty(const std::string& name, const std::string& device) const {
    fs::create_directories(root_ / device / "tty" / name);
    Link(device + "/tty/" + name + "/device", "../..");
    Link("sys/class/tty/" + name, "../../" + device.substr(4) + "/tty/" + name);
  }

  // Whether every match key of the rule holds for the tty device `name`, as udev judges it on the device's
  // event: KERNEL and SUBSYSTEM are the device's own, ATTRS{x} holds if the device or one above it has x.
  bool Matches(const std::string& rule, const std::string& name) const {
    const fs::path device = fs::canonical(root_ / "sys/class/tty" / name);
    static const std::regex key(R"(([A-Z]+)(?:\{([^}]*)\})?(==|!=|=|\+=|:=)\"([^\"]*)\")");
    int matchKeys = 0;
    for (std::sregex_iterator it(rule.begin(), rule.end(), key), end; it != end; ++it) {
      const std::string k = (*it)[1], attribute = (*it)[2], op = (*it)[3], value = (*it)[4];
      if (op != "==") continue;
      ++matchKeys;
      const auto glob = [&value](const std::string& text) { return ::fnmatch(value.c_str(), text.c_str(), 0) == 0; };
      bool holds = false;
      if (k == "KERNEL") {
        holds = glob(name);
      } else if (k == "SUBSYSTEM") {
        holds = glob("tty");
      } else if (k == "ATTRS") {
        for (fs::path p = device; p != root_ && p.has_relative_path(); p = p.parent_path()) {
          std::ifstream in(p / attribute);
          std::string text;
          if (in && std::getline(in, text) && glob(text)) holds = true;
        }
      } else {
        ADD_FAILURE() << "a key the fixture does not know: " << k;
      }
      if (!holds) return false;
    }
    return matchKeys > 0;
  }

  fs::path root_;
};

TEST_F(UdevRuleTest, EachRuleMatchesItsDeviceAsUdevSeesIt) {
  struct Case {
    const char* port;
    const char* device;  // the terminal the rule must match
    const char* other;   // one it must not
    const char* rule;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "ttyUSB0", "ttyS0",
       "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", GROUP=\"dialout\", MODE=\"0660\""},
      {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K7XQ2-if00-port0", "ttyUSB0", "ttyS0",
       "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", GROUP=\"dialout\", MODE=\"0660\""},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "ttyUSB0", "ttyS0",
       "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", GROUP=\"dialout\", MODE=\"0660\""},
      {"/dev/ttyS0", "ttyS0", "ttyUSB0", "SUBSYSTEM==\"tty\", KERNEL==\"ttyS0\", GROUP=\"dialout\", MODE=\"0660\""},
  };
  const platform::FileTree tree(root_.string());
  for (const Case& c : cases) {
    const std::string rule = shop::doctor::AccessRule(shop::doctor::RuleTargetOf(c.port, tree));
    EXPECT_EQ(rule, c.rule) << c.port;
    EXPECT_TRUE(Matches(rule, c.device)) << c.port << ": " << rule;
    EXPECT_FALSE(Matches(rule, c.other)) << c.port << ": " << rule;
  }
  // The rule a link's name would give never matches: udev's KERNEL is the device's own name.
  EXPECT_FALSE(Matches("SUBSYSTEM==\"tty\", KERNEL==\"usb-FTDI_FT232R_USB_UART_A10K7XQ2-if00-port0\"", "ttyUSB0"));
  EXPECT_EQ(shop::doctor::ModemManagerRule(shop::doctor::RuleTargetOf("/dev/ttyS0", tree)),
            "KERNEL==\"ttyS0\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"");
}

TEST(UdevGlob, MatchesAsUdevDoes) {
  struct Case {
    const char* pattern;
    const char* value;
    bool matches;
  };
  const Case cases[] = {
      {"1a86/7523/*", "1a86/7523/264", true}, {"1a86/7523/*", "1a86/7524/264", false},
      {"QinHeng|WCH", "WCH", true},           {"QinHeng|WCH", "WCH2", false},
      {"tty[A-Z]*[0-9]", "ttyUSB0", true},    {"tty[!U]*", "ttyUSB0", false},
      {"?", "", false},                       {"", "", true},
      {"a*b*c", "aXbYbZc", true},             {"[", "[", true},
  };
  for (const Case& c : cases) EXPECT_EQ(shop::doctor::UdevGlob(c.pattern, c.value), c.matches) << c.pattern << " " << c.value;
}

}  // namespace
