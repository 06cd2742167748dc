// A USB-serial adapter, as the kernel shows one: a ttyUSB entry on the usb-serial bus and a zeroed answer
// to the serial-information request. hlx520-flash ports lists it with its vendor and product (and an FTDI
// adapter's latency timer), and a Write through its COM number succeeds; a Write given its port opens no
// other. The adapter's line is the simulator's pseudo-terminal, named ttyUSB0 in a fixture /dev.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "link/radio_com.h"
#include "platform/port_map.h"
#include "platform/posix/serial_termios.h"
#include "testing/platform/pty.h"
#include "tests/platform/sysfs_tree.h"
#include "tests/sim/served_sim.h"

namespace {

class UsbAdapterTest : public radio_sim::ServedSimTest {
 protected:
  void SetUp() override {
    // Pins left by other tests of this process would claim the simulator's terminal for themselves.
    for (int n = 1; n <= 255; ++n) platform::PinPort(n, "");
    Serve();
    tree_.AddUsbSerial("ttyUSB0", "1-2", {"0403", "6001", "Acme", "USB Serial"});
    adapter_ = tree_.DevRoot() + "/ttyUSB0";
    std::filesystem::create_symlink(line.SlavePath(), adapter_);
    struct stat st {};
    ASSERT_EQ(::stat(line.SlavePath().c_str(), &st), 0);
    tree_.NumberDevice(::major(st.st_rdev), ::minor(st.st_rdev), "ttyUSB0");
    platform::MachinePorts().Rebase(tree_.TtyRoot(), tree_.DevRoot());
    platform::TermiosOptions adapter;
    adapter.sysRoot = tree_.SysRoot();
    adapter.serialInfo = [](int) { return platform::SerialInfoAnswer{0, 0}; };  // as usb-serial answers
    radio_link::TheLink().UseDevice(platform::MakeTermiosDevice(platform::RealClock(), adapter));
  }
  void TearDown() override {
    radio_link::TheLink().UseDevice(platform::MakeTermiosDevice(platform::RealClock()));
    platform::MachinePorts().Rebase("/sys/class/tty", "/dev");
    platform::PinPort(2, "");
    ServedSimTest::TearDown();
  }

  int Run(std::vector<const char*> argv, std::string& out, std::string& err) {
    CLI::App app;
    int status = -1;
    cli::RegisterPorts(app, status);
    cli::RegisterWrite(app, status);
    argv.insert(argv.begin(), "hlx520-flash");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    app.parse(static_cast<int>(argv.size()), argv.data());
    out = ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }

  test_sysfs::SysfsTree tree_{"usb_adapter"};
  std::string adapter_;
};

TEST_F(UsbAdapterTest, PortsListsTheAdapterWithItsIds) {
  std::string out, err;
  ASSERT_EQ(Run({"ports"}, out, err), cli::kExitOk) << err;
  EXPECT_EQ(out, "1\t" + adapter_ + "\t0403:6001 Acme USB Serial\n");
}

// An FTDI adapter shows its latency timer as other programs find it: the port search lowered it while it
// had the port open and put it back.
TEST_F(UsbAdapterTest, PortsShowsAnFtdiAdaptersLatencyTimer) {
  test_sysfs::SysfsTree::Write(tree_.SysRoot() + "/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/latency_timer", "16");
  std::string out, err;
  ASSERT_EQ(Run({"ports"}, out, err), cli::kExitOk) << err;
  EXPECT_EQ(out, "1\t" + adapter_ + "\t0403:6001 Acme USB Serial\tlatency timer 16 ms\n");
}

TEST_F(UsbAdapterTest, WriteThroughItsNumberSucceedsAndOpensNoOtherPort) {
  // A port that the window's search would have opened and set to 2 stop bits.
  test_pty::Pty other;
  ASSERT_TRUE(other.Ok());
  platform::PinPort(2, other.Path());
  const termios before = other.Settings();

  std::string out, err;
  EXPECT_EQ(Run({"write", "--port", "1", "--yes", "--file", HLX520_SAMPLE_SREC}, out, err), cli::kExitOk) << err;
  EXPECT_NE(err.find("Writing completed."), std::string::npos) << err;
  EXPECT_TRUE(Logged("check 0x008000 0x01FFFF"));
  const termios after = other.Settings();
  EXPECT_EQ(after.c_cflag, before.c_cflag) << "the other port was never configured";
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

}  // namespace
