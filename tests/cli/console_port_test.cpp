// A machine started with console=ttyS0: its UART carries the kernel's console, and a wake-up sent there would
// go into the console. The fixture machine has that UART and a USB adapter, each line a pseudo-terminal named
// in a fixture /dev; the console is known from the console's own entry, from the command line, or from both.
// `ports`, `ports --json` and the window's port search never see the UART, the adapter is port 1, and `write`
// and `identify` given the UART refuse it with the doctor's reason before a byte reaches it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "tests/cli/in_process.h"
#include "link/port_search.h"
#include "link/radio_com.h"
#include "platform/clock.h"
#include "platform/port_map.h"
#include "platform/posix/serial_termios.h"
#include "testing/platform/pty.h"
#include "tests/platform/sysfs_tree.h"

namespace {

namespace fs = std::filesystem;

// Where the fixture machine says its console is.
struct ConsoleSource {
  const char* name;
  bool activeEntry;   // /sys/class/tty/console/active lists ttyS0
  bool commandLine;   // /proc/cmdline has console=ttyS0,115200n8
};

// The test's name in the listings, the same in every build.
void PrintTo(const ConsoleSource& source, std::ostream* out) { *out << source.name; }

class ConsolePortTest : public ::testing::TestWithParam<ConsoleSource> {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 255; ++n) platform::PinPort(n, "");
    ASSERT_TRUE(uart_.Ok() && adapter_.Ok());
    tree_.AddUart("ttyS0", "4");
    tree_.AddUsbSerial("ttyUSB0", "1-2", {"0403", "6001", "Acme", "USB Serial"}, "A10K7XQ2");
    uartPath_ = Name("ttyS0", uart_);
    adapterPath_ = Name("ttyUSB0", adapter_);
    test_sysfs::SysfsTree::Write(fs::path(tree_.TtyRoot()) / "console/active", GetParam().activeEntry ? "tty0 ttyS0" : "tty0");
    const fs::path cmdline = fs::path(tree_.SysRoot()) / "proc-cmdline";
    test_sysfs::SysfsTree::Write(cmdline, std::string("BOOT_IMAGE=/vmlinuz root=/dev/vda1 ro") +
                                              (GetParam().commandLine ? " console=tty0 console=ttyS0,115200n8" : " quiet"));
    platform::MachinePorts().Rebase(tree_.TtyRoot(), tree_.DevRoot(), cmdline.string());
    platform::TermiosOptions options;
    options.sysRoot = tree_.SysRoot();
    radio_link::TheLink().UseDevice(platform::MakeTermiosDevice(platform::RealClock(), options));
  }
  void TearDown() override {
    radio_link::TheLink().UseDevice(platform::MakeTermiosDevice(platform::RealClock()));
    platform::MachinePorts().Rebase("/sys/class/tty", "/dev", "/proc/cmdline");
  }

  // The fixture /dev's name for the pseudo-terminal, which the fixture's sysfs knows as `tty`.
  std::string Name(const std::string& tty, const test_pty::Pty& line) {
    const std::string path = tree_.DevRoot() + "/" + tty;
    fs::create_symlink(line.Path(), path);
    struct stat st {};
    if (::stat(line.Path().c_str(), &st) == 0) tree_.NumberDevice(::major(st.st_rdev), ::minor(st.st_rdev), tty);
    return path;
  }

  int Run(std::vector<const char*> argv, std::string& out, std::string& err) {
    return test_cli::RunInProcess(std::move(argv), out, err);
  }

  test_sysfs::SysfsTree tree_{"console_port"};
  test_pty::Pty uart_;
  test_pty::Pty adapter_;
  std::string uartPath_;
  std::string adapterPath_;
};

TEST_P(ConsolePortTest, PortsNumberTheAdapterAndNotTheConsole) {
  std::string out, err;
  ASSERT_EQ(Run({"ports"}, out, err), cli::kExitOk) << err;
  EXPECT_EQ(out, "1\t" + adapterPath_ + "\t0403:6001 Acme USB Serial\tusb:A10K7XQ2 usb-path:1-2\n");

  ASSERT_EQ(Run({"ports", "--json"}, out, err), cli::kExitOk) << err;
  EXPECT_EQ(out.find("ttyS0"), std::string::npos) << out;
  EXPECT_NE(out.find("{\"number\": 1, \"path\": \"" + adapterPath_ + "\""), std::string::npos) << out;
}

TEST_P(ConsolePortTest, TheWindowsSearchNeverSeesTheConsole) {
  platform::VirtualClock clock;
  radio_link::TheLink().UseClock(clock);
  const std::vector<int> found = radio_link::SearchPorts(radio_link::TheLink(), 1, 20);
  radio_link::TheLink().SetOpen(0);
  radio_link::TheLink().UseClock(platform::RealClock());
  EXPECT_EQ(found, std::vector<int>{1});
  EXPECT_EQ(platform::PortPath(1), adapterPath_);
  // Pinned by hand, the console still gets no number.
  platform::MachinePorts().Rebase(tree_.TtyRoot(), tree_.DevRoot(), (fs::path(tree_.SysRoot()) / "proc-cmdline").string());
  platform::PinPort(3, uartPath_);
  EXPECT_EQ(platform::PortPath(3), "");
  platform::PinPort(3, "");
}

TEST_P(ConsolePortTest, WriteAndIdentifyRefuseTheConsoleBeforeAByte) {
  const std::string reason =
      "hlx520-flash: ttyS0 is the kernel's console (console=ttyS0), not free for a radio; use another serial port, "
      "or start the system without console=ttyS0\n";
  for (const std::vector<const char*>& args : {std::vector<const char*>{"write", "-p", uartPath_.c_str(), "-y"},
                                               std::vector<const char*>{"identify", "-p", uartPath_.c_str()}}) {
    std::string out, err;
    EXPECT_EQ(Run(args, out, err), cli::kExitPortOpen) << args[0] << ": " << err;
    EXPECT_EQ(err, reason) << args[0];
    EXPECT_TRUE(uart_.Receive(1, 100).empty()) << args[0] << " sent a byte into the console";
    for (int n = 1; n <= 255; ++n) platform::PinPort(n, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, ConsolePortTest,
                         ::testing::Values(ConsoleSource{"ActiveEntry", true, false}, ConsoleSource{"CommandLine", false, true},
                                           ConsoleSource{"Both", true, true}),
                         [](const ::testing::TestParamInfo<ConsoleSource>& p) { return p.param.name; });

// The same machine without a console on its UART numbers it as any port: only the console is left out.
TEST(ConsolePortRule, AUartWithoutTheConsoleIsNumbered) {
  test_sysfs::SysfsTree tree("console_none");
  tree.AddUart("ttyS0", "4");
  test_sysfs::SysfsTree::Write(fs::path(tree.TtyRoot()) / "console/active", "tty0");
  platform::PortMap map(tree.TtyRoot(), tree.DevRoot());
  const std::vector<platform::PortInfo> ports = map.List();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].path, tree.DevRoot() + "/ttyS0");
  EXPECT_EQ(map.KernelConsoleOf(tree.DevRoot() + "/ttyS0"), "");
}

}  // namespace
