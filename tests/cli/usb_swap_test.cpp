// A port named by usb: is looked up, then opened a moment later: an adapter swapped in between (its node
// now leads to another line) is found by the device the open took, before a byte is sent, and the write is
// refused with the cause. The adapter's line is the simulator's pseudo-terminal, named ttyUSB0 in a fixture
// tree; the other radio is a pseudo-terminal the test reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "link/radio_com.h"
#include "platform/port_map.h"
#include "platform/posix/serial_termios.h"
#include "shop/caller_rights.h"
#include "testing/platform/pty.h"
#include "tests/platform/sysfs_tree.h"
#include "tests/sim/served_sim.h"

namespace fs = std::filesystem;

namespace {

class UsbSwapTest : public radio_sim::ServedSimTest {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 255; ++n) platform::PinPort(n, "");
    Serve();
    ASSERT_TRUE(other_.Ok());
    tree_.AddUsbSerial("ttyUSB0", "1-2", {}, "A10K7XQ2");
    tree_.AddUsbSerial("ttyUSB1", "1-3", {}, "B20Q9ZZ1");
    adapter_ = tree_.DevRoot() + "/ttyUSB0";
    fs::create_symlink(line.SlavePath(), adapter_);
    fs::create_symlink(other_.Path(), tree_.DevRoot() + "/ttyUSB1");
    Number(line.SlavePath(), "ttyUSB0");
    platform::MachinePorts().Rebase(tree_.TtyRoot(), tree_.DevRoot());
  }
  void TearDown() override {
    radio_link::TheLink().UseDevice(platform::MakeTermiosDevice(platform::RealClock()));
    platform::MachinePorts().Rebase("/sys/class/tty", "/dev");
    ServedSimTest::TearDown();
  }
  void Number(const std::string& node, const std::string& tty) {
    struct stat st {};
    ASSERT_EQ(::stat(node.c_str(), &st), 0);
    tree_.NumberDevice(::major(st.st_rdev), ::minor(st.st_rdev), tty);
  }
  static std::string Number(const test_pty::Pty& pty) {
    struct stat st {};
    ::stat(pty.Path().c_str(), &st);
    return std::to_string(::major(st.st_rdev)) + ":" + std::to_string(::minor(st.st_rdev));
  }
  // The link opens ports through the guard, which calls swap between the lookup and the open.
  void Guard(std::function<void()> swap) {
    platform::TermiosOptions adapter;
    adapter.sysRoot = tree_.SysRoot();
    adapter.serialInfo = [](int) { return platform::SerialInfoAnswer{0, 0}; };
    shop::PortGuardOptions guard;
    guard.sysRoot = tree_.SysRoot();
    guard.beforeOpen = [swap](const std::string&) {
      if (swap) swap();
    };
    radio_link::TheLink().UseDevice(shop::GuardedPort(platform::MakeTermiosDevice(platform::RealClock(), adapter), guard));
  }
  int Write(const std::string& port, std::string& err) {
    CLI::App app;
    int status = -1;
    cli::RegisterWrite(app, status);
    std::vector<const char*> argv{"hlx520-flash", "write", "--port", port.c_str(), "--yes", "--no-log", "--file",
                                  HLX520_SAMPLE_SREC};
    ::testing::internal::CaptureStderr();
    app.parse(static_cast<int>(argv.size()), argv.data());
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }
  // The adapter's node now leads to the other line.
  void Repoint(const std::string& to) {
    fs::remove(adapter_);
    fs::create_symlink(to, adapter_);
  }

  test_sysfs::SysfsTree tree_{"usb_swap"};
  test_pty::Pty other_;
  test_pty::Pty stranger_;
  std::string adapter_;
};

TEST_F(UsbSwapTest, AnAdapterSwappedBetweenLookupAndOpenIsRefusedBeforeAByteIsSent) {
  Number(other_.Path(), "ttyUSB1");
  const struct {
    const char* name;
    std::string port;
    std::string leadsTo;  // what the node leads to at the open; empty: left as it is
    std::string cause;    // empty: the write succeeds
  } cases[] = {
      {"no swap", "usb:A10K7XQ2", "", ""},
      {"another adapter", "usb:A10K7XQ2", other_.Path(), "leads to ttyUSB1 (" + Number(other_) + ", usb:B20Q9ZZ1)"},
      {"another adapter by place", "usb-path:1-2", other_.Path(), "leads to ttyUSB1 (" + Number(other_) + ", usb-path:1-3)"},
      {"no adapter at all", "usb:A10K7XQ2", stranger_.Path(), "leads to a device that is no USB adapter (" + Number(stranger_) + ")"},
  };
  for (const auto& c : cases) {
    Repoint(line.SlavePath());
    const std::string to = c.leadsTo;
    Guard(to.empty() ? std::function<void()>() : [this, to] { Repoint(to); });
    std::string err;
    const int status = Write(c.port, err);
    if (c.cause.empty()) {
      EXPECT_EQ(status, cli::kExitOk) << c.name << ": " << err;
      continue;
    }
    EXPECT_EQ(status, cli::kExitPortOpen) << c.name << ": " << err;
    EXPECT_NE(err.find(adapter_ + " was found for --port " + c.port + " but now leads to "), std::string::npos)
        << c.name << ": " << err;
    EXPECT_NE(err.find(c.cause), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find("nothing was sent"), std::string::npos) << c.name << ": " << err;
    const test_pty::Pty& reached = c.leadsTo == other_.Path() ? other_ : stranger_;
    EXPECT_TRUE(reached.Receive(1, 200).empty()) << c.name << ": a byte reached the other line";
  }
}

}  // namespace
