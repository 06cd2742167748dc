// A USB-serial adapter, as the kernel shows one: a ttyUSB entry on the usb-serial bus and a zeroed answer
// to the serial-information request. hlx520-flash ports lists it with its vendor and product, its usb: and
// usb-path: names (and an FTDI adapter's latency timer), and a Write through its COM number succeeds; a Write given its port opens no
// other. The adapter's line is the simulator's pseudo-terminal, named ttyUSB0 in a fixture /dev.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "tests/cli/in_process.h"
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
    tree_.AddUsbSerial("ttyUSB0", "1-2", {"0403", "6001", "Acme", "USB Serial"}, "A10K7XQ2");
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
    return test_cli::RunInProcess(std::move(argv), out, err);
  }

  test_sysfs::SysfsTree tree_{"usb_adapter"};
  std::string adapter_;
};

TEST_F(UsbAdapterTest, PortsListsTheAdapterWithItsIdsAndNames) {
  std::string out, err;
  ASSERT_EQ(Run({"ports"}, out, err), cli::kExitOk) << err;
  EXPECT_EQ(out, "1\t" + adapter_ + "\t0403:6001 Acme USB Serial\tusb:A10K7XQ2 usb-path:1-2\n");
}

// A port the system numbers above 20 is listed and marked: the window's list cannot offer it.
TEST_F(UsbAdapterTest, PortsListsAPortAbove20AndMarksIt) {
  test_pty::Pty high;
  ASSERT_TRUE(high.Ok());
  platform::PinPort(34, high.Path());
  std::string out, err;
  const int status = Run({"ports"}, out, err);
  platform::PinPort(34, "");
  ASSERT_EQ(status, cli::kExitOk) << err;
  EXPECT_EQ(out, "1\t" + adapter_ + "\t0403:6001 Acme USB Serial\tusb:A10K7XQ2 usb-path:1-2\n34\t" + high.Path() +
                     "\tnot in the window's list, which ends at 20\n");
}

// ports --json over the adapter, a port above 20 and a pinned pseudo-terminal, checked against its schema.
TEST_F(UsbAdapterTest, PortsJsonValidatesAgainstItsSchema) {
  test_sysfs::SysfsTree::Write(tree_.SysRoot() + "/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/latency_timer", "16");
  test_pty::Pty high;
  ASSERT_TRUE(high.Ok());
  platform::PinPort(34, high.Path());
  std::string out, err;
  const int status = Run({"ports", "--json"}, out, err);
  platform::PinPort(34, "");
  ASSERT_EQ(status, cli::kExitOk) << err;
  EXPECT_NE(out.find("{\"number\": 1, \"path\": \"" + adapter_ + "\", \"usb_id\": \"0403:6001\", \"description\": "
                     "\"Acme USB Serial\", \"usb_serial\": \"A10K7XQ2\", \"usb_path\": \"1-2\", \"latency_timer_ms\": 16, "
                     "\"in_window\": true}"), std::string::npos) << out;
  EXPECT_NE(out.find("\"number\": 34, \"path\": \"" + high.Path() + "\", \"usb_id\": null"), std::string::npos) << out;
  EXPECT_NE(out.find("\"in_window\": false}"), std::string::npos) << out;
  const std::string file = tree_.SysRoot() + "/ports.json";
  std::ofstream(file) << out;
  const std::string command = std::string("python3 ") + HLX520_JSON_VALIDATOR + " " + HLX520_PORTS_SCHEMA + " " + file;
  EXPECT_EQ(std::system(command.c_str()), 0) << out;
}

// An FTDI adapter shows its latency timer as other programs find it: the port search lowered it while it
// had the port open and put it back.
TEST_F(UsbAdapterTest, PortsShowsAnFtdiAdaptersLatencyTimer) {
  test_sysfs::SysfsTree::Write(tree_.SysRoot() + "/devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/latency_timer", "16");
  std::string out, err;
  ASSERT_EQ(Run({"ports"}, out, err), cli::kExitOk) << err;
  EXPECT_EQ(out, "1\t" + adapter_ + "\t0403:6001 Acme USB Serial\tusb:A10K7XQ2 usb-path:1-2\tlatency timer 16 ms\n");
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
