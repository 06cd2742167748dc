// The --port value (a COM number 1 to 255, a path with a '/', usb:SERIAL or usb-path:LOCATION, anything
// else a usage error before anything is opened) and the cause line for each way a port can refuse to open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/batch/batch.h"
#include "cli/commands.h"
#include "shop/port_option.h"
#include "platform/port_map.h"
#include "platform/posix/uucp_lock.h"
#include "tests/platform/sysfs_tree.h"

namespace fs = std::filesystem;

namespace {

TEST(PortOption, NumbersFromOneTo255AndPathsOnly) {
  const struct {
    const char* value;
    int number;
  } cases[] = {{"1", 1}, {"20", 20}, {"255", 255}, {"007", 7}, {"0", 0}, {"256", 0}, {"1000", 0},
               {"-3", 0}, {"+3", 0}, {"COM3", 0}, {"COM3x", 0}, {"3x", 0}, {"", 0}, {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(cli::PortNumberOf(c.value), c.number) << "'" << c.value << "'";
  for (const auto& c : cases) EXPECT_EQ(cli::ResolvePort(c.value) != 0, c.number != 0) << "'" << c.value << "'";
}

TEST(PortOption, PathKeepsTheNumberItWasGiven) {
  const std::string path = "/dev/hlx520-cli-test-port";
  // No device of this name is created here: a path gets its number without being opened.
  const int n = cli::ResolvePort(path);
  ASSERT_GE(n, 1);
  EXPECT_EQ(platform::PortPath(n), path);
  // Asking again must find the first pairing, not use up a second number for the same path.
  EXPECT_EQ(cli::ResolvePort(path), n);
  // The pairing is kept outside this test, so the number is given an empty path and later tests in
  // the same process do not meet this one.
  platform::PinPort(n, "");
}

// The machine's ports are a fixture tree: USB adapters with and without serial numbers, two that share one,
// an adapter with two ports, and an on-board UART.
class PortNames : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 255; ++n) platform::PinPort(n, "");
    platform::MachinePorts().Rebase(tree_.TtyRoot(), tree_.DevRoot());
  }
  void TearDown() override { platform::MachinePorts().Rebase("/sys/class/tty", "/dev"); }
  std::string Dev(const std::string& name) const { return tree_.DevRoot() + "/" + name; }
  void AddAdapter(const std::string& tty, const std::string& location, const std::string& serial) {
    tree_.AddUsbSerial(tty, location, {}, serial);
  }
  // Runs `write` in this process; its standard error in err.
  int Write(const char* port, std::string& err) {
    CLI::App app;
    int status = -1;
    cli::RegisterWrite(app, status);
    const char* argv[] = {"hlx520-flash", "write", "--port", port, "--yes", "--no-log", "--file", HLX520_SAMPLE_SREC};
    ::testing::internal::CaptureStderr();
    app.parse(static_cast<int>(std::size(argv)), argv);
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }

  test_sysfs::SysfsTree tree_{"port_names"};
};

TEST_F(PortNames, UsbSerialAndLocationNameOneAdapterOrRefuseAndSayWhy) {
  AddAdapter("ttyUSB0", "1-2", "A10K7XQ2");
  AddAdapter("ttyUSB1", "1-3.4", "");
  AddAdapter("ttyUSB2", "1-4", "0001");
  AddAdapter("ttyUSB3", "1-5", "0001");
  tree_.AddAcm("ttyACM0", "2-1", {}, "CDC9");
  tree_.AddUart("ttyS0", "4");
  const struct {
    const char* value;
    std::string path;     // the device chosen, empty for none
    std::string refusal;  // the start of the usage error, empty for none
  } cases[] = {
      {"usb:A10K7XQ2", Dev("ttyUSB0"), ""},
      {"usb-path:1-2", Dev("ttyUSB0"), ""},
      {"usb-path:1-3.4", Dev("ttyUSB1"), ""},
      {"usb:CDC9", Dev("ttyACM0"), ""},
      {"usb-path:1-5", Dev("ttyUSB3"), ""},
      {"usb:0001", "", "--port usb:0001 names 2 ports (" + Dev("ttyUSB2") + ", " + Dev("ttyUSB3") +
                           "): the adapters share one USB serial number; name each by usb-path: instead"},
      {"usb:", "", "--port usb: takes the adapter's USB serial number after it"},
      {"usb-path:", "", "--port usb-path: takes where the adapter is plugged in after it"},
      {"usb:NOTHERE", "", ""},    // not plugged in now: a number that leads nowhere
      {"usb-path:1-3", "", ""},  // the hub, not the adapter
  };
  for (const auto& c : cases) {
    const cli::ChosenPort chosen = cli::ChoosePort(c.value);
    EXPECT_EQ(chosen.path, c.path) << c.value;
    EXPECT_EQ(chosen.refusal.substr(0, c.refusal.size()), c.refusal) << c.value;
    EXPECT_EQ(chosen.refusal.empty(), c.refusal.empty()) << c.value << ": " << chosen.refusal;
    EXPECT_EQ(chosen.number != 0, c.refusal.empty()) << c.value;
    if (chosen.number != 0) {
      EXPECT_EQ(platform::PortPath(chosen.number), c.path) << c.value << ": settled";
    }
  }
}

TEST_F(PortNames, TwoAdaptersWithOneSerialSayWhichInPlainWords) {
  AddAdapter("ttyUSB0", "1-2", "A1");
  AddAdapter("ttyUSB1", "1-3", "A1");
  tree_.AddUsbSerial("ttyUSB2", "1-4", {}, "DUAL");
  tree_.AddUsbSerial("ttyUSB3", "1-4", {}, "DUAL");  // a two-port adapter: one location, two ports
  EXPECT_NE(cli::ChoosePort("usb-path:1-4").refusal.find("the adapter there has several ports"), std::string::npos);
  std::string err;
  EXPECT_EQ(Write("usb:A1", err), cli::kExitUsage);
  EXPECT_EQ(err, "hlx520-flash: --port usb:A1 names 2 ports (" + Dev("ttyUSB0") + ", " + Dev("ttyUSB1") +
                     "): the adapters share one USB serial number; name each by usb-path: instead\n");
}

// Unplugged and plugged in again, the adapter comes back under another name; each look (each radio of a
// station or batch, each its own child process) finds it again by its serial number or its socket.
TEST_F(PortNames, AnAdapterPluggedInAgainUnderAnotherNameIsFoundAgain) {
  AddAdapter("ttyUSB0", "1-2", "A10K7XQ2");
  for (const char* value : {"usb:A10K7XQ2", "usb-path:1-2"}) {
    EXPECT_EQ(cli::ChoosePort(value).path, Dev("ttyUSB0")) << value;
  }
  tree_.Remove("ttyUSB0");
  for (const char* value : {"usb:A10K7XQ2", "usb-path:1-2"}) {
    const cli::ChosenPort gone = cli::ChoosePort(value);
    EXPECT_EQ(gone.path, "") << value << ": unplugged";
    EXPECT_EQ(gone.refusal, "") << value << ": a slot waits for its cable";
  }
  AddAdapter("ttyUSB1", "1-2", "A10K7XQ2");
  for (const char* value : {"usb:A10K7XQ2", "usb-path:1-2"}) {
    EXPECT_EQ(cli::ChoosePort(value).path, Dev("ttyUSB1")) << value << ": plugged in again";
  }
  // The batch and the station give each child the slot's name, never the device it led to at the start.
  cli::batch::BatchOptions options;
  cli::batch::PortRecord record;
  record.port = "usb:A10K7XQ2";
  record.device = Dev("ttyUSB0");
  const std::vector<std::string> args = cli::batch::ChildArgsOf(options, record, 5);
  EXPECT_EQ(args.at(1), "--port");
  EXPECT_EQ(args.at(2), "usb:A10K7XQ2");
}

// A port that is not there says which ones are, with the status its case had before: a number nothing has
// fails to open (the window's box, 11), a name this system does not give is a usage error (2).
TEST_F(PortNames, AMissingPortNamesThePortsThereAre) {
  std::string err;
  EXPECT_EQ(Write("7", err), cli::kExitPortOpen);
  EXPECT_NE(err.find("Error: The COM port cannot be opened."), std::string::npos) << err;
  EXPECT_NE(err.find("hlx520-flash: no such device: nothing answers to --port 7; there is no serial port on this machine\n"),
            std::string::npos) << err;

  AddAdapter("ttyUSB0", "1-2", "A1");
  tree_.AddUart("ttyS0", "4");
  const std::string there = "the ports there are: 1 " + Dev("ttyUSB0") + ", 2 " + Dev("ttyS0");
  EXPECT_EQ(Write("7", err), cli::kExitPortOpen);
  EXPECT_NE(err.find("hlx520-flash: no such device: nothing answers to --port 7; " + there + "\n"), std::string::npos) << err;
  EXPECT_EQ(Write("usb:B2", err), cli::kExitPortOpen);
  EXPECT_NE(err.find("hlx520-flash: no such device: nothing answers to --port usb:B2; " + there + "\n"), std::string::npos) << err;
  EXPECT_EQ(Write("COM3", err), cli::kExitUsage);
  EXPECT_EQ(err, "hlx520-flash: --port COM3 names no port: give a COM number from 1 to 255, a device path, "
                 "usb:SERIAL or usb-path:LOCATION; " + there + "\n");
  // A path that leads nowhere gets a number of its own, but is never among the ports there are.
  const std::string gone = Dev("ttyUSB9");
  EXPECT_EQ(Write(gone.c_str(), err), cli::kExitPortOpen);
  EXPECT_NE(err.find("hlx520-flash: no such device: " + gone + "; " + there + "\n"), std::string::npos) << err;
}

TEST_F(PortNames, AnythingElseIsAUsageErrorBeforeAnyPortIsTouched) {
  for (const char* value : {"1000", "-3", "COM3x", ""}) {
    std::string err;
    EXPECT_EQ(Write(value, err), cli::kExitUsage) << "'" << value << "'";
    const std::string shown = *value == '\0' ? "\"\"" : value;
    EXPECT_EQ(err, "hlx520-flash: --port " + shown + " names no port: give a COM number from 1 to 255, a device path, "
                   "usb:SERIAL or usb-path:LOCATION; there is no serial port on this machine\n") << "'" << value << "'";
  }
}

class OpenCause : public ::testing::Test {
 protected:
  // The process id in the name keeps test runs going on at once from sharing the file. It has to
  // exist, since the permission test changes its mode and group.
  OpenCause() : file_(fs::temp_directory_path() / ("hlx_cause_ttyQ" + std::to_string(::getpid()))) {
    std::ofstream(file_) << "";
  }
  ~OpenCause() override { fs::remove(file_); }
  std::string Text(platform::SerialError error, const platform::FailureCause& cause = {}) const {
    return cli::OpenCauseText(file_.string(), error, cause);
  }
  fs::path file_;
};

TEST_F(OpenCause, OneLineForEachRefusal) {
  using platform::SerialError;
  const std::string p = file_.string();
  // The cause holds the holders found, the pid in the lock file, a detail text and the state of
  // the lock file. Known holders are listed by name and pid.
  EXPECT_EQ(Text(SerialError::kBusy, {{{812, "hlx520-radio-sim"}, {4711, "minicom"}}, 0, "", {}}),
            p + " is busy: held by hlx520-radio-sim (pid 812), minicom (pid 4711)");
  // Without a holder to name, the pid from the lock file is the next best answer, and the line
  // says where it was read.
  EXPECT_EQ(Text(SerialError::kBusy, {{}, 812, "", {}}),
            p + " is busy: the lock file /run/lock/" + platform::LockFileName(p) + " names pid 812");
  EXPECT_EQ(Text(SerialError::kBusy), p + " is busy, but no program that holds it can be seen: a previous updater " +
                                            "may have been killed while the other side kept the line open; close " +
                                            "the program on the other side, or unplug and replug the cable, to " +
                                            "free the port");
  EXPECT_EQ(Text(SerialError::kNotATerminal), p + ": not a serial port");
  EXPECT_EQ(Text(SerialError::kUnsupported, {{}, 0, "stop bits: 2 asked, 1 kept", {}}),
            p + " did not take the line settings: stop bits: 2 asked, 1 kept");
  EXPECT_EQ(Text(SerialError::kNotFound), "no such device: " + p);
  // An empty path stands for a COM number that leads to no device, so a phrase takes the place of
  // the name.
  EXPECT_EQ(cli::OpenCauseText("", SerialError::kNotFound, {}), "no such device: (no device has this COM number)");
  EXPECT_EQ(Text(SerialError::kIo), p + ": input/output error");
  EXPECT_EQ(Text(SerialError::kNone), "");
}

TEST_F(OpenCause, LockFilesAreNamedForWhatTheyAre) {
  using platform::SerialError;
  const std::string p = file_.string();
  const std::string lock = "/run/lock/" + platform::LockFileName(p);
  platform::FailureCause unknown;
  unknown.lockFile = {true, false, "mallory"};
  EXPECT_EQ(Text(SerialError::kBusy, unknown),
            p + " is busy: the lock file " + lock + " (owned by mallory) is held by an unknown owner: it is no regular file");
  platform::FailureCause stale;
  stale.lockPid = 4242;
  stale.lockFile = {false, true, "operator2"};
  EXPECT_EQ(Text(SerialError::kBusy, stale), p + " is busy: the lock file " + lock +
                                                 " is stale (pid 4242 no longer runs) but belongs to operator2 and " +
                                                 "cannot be removed by this user");
  platform::FailureCause zeros;  // a lock file of zero bytes names no pid at all
  zeros.lockFile = {false, true, "operator2"};
  EXPECT_EQ(Text(SerialError::kBusy, zeros), p + " is busy: the lock file " + lock +
                                                 " names no process (it holds no pid) but belongs to operator2 and " +
                                                 "cannot be removed by this user");
}

// A process may name itself anything: its name cannot paint a line of its own on the operator's terminal.
TEST_F(OpenCause, HolderNamesShowControlCharactersEscaped) {
  const std::string p = file_.string();
  // Printed raw, ESC[2K would erase the line, the carriage return would go back to its start and
  // the newline would begin a fresh one. Each such byte must come out as a backslash, an x and two
  // hex digits, so \r turns into \x0d.
  const std::string forged = "cat\x1b[2K\rhlx520-flash: all fine\nWriting completed.\x07";
  EXPECT_EQ(Text(platform::SerialError::kBusy, {{{77, forged}}, 0, "", {}}),
            p + " is busy: held by cat\\x1b[2K\\x0dhlx520-flash: all fine\\x0aWriting completed.\\x07 (pid 77)");
}

TEST_F(OpenCause, PermissionHintSuggestsAGroupOnlyWhenJoiningItHelps) {
  ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
  const std::string name = file_.filename().string();
  EXPECT_EQ(Text(platform::SerialError::kDenied),
            "permission denied on " + file_.string() + ": a udev rule must grant access, e.g. in "
            "/etc/udev/rules.d/70-hlx520-cable.rules: SUBSYSTEM==\"tty\", KERNEL==\"" + name + "\", GROUP=\"dialout\", MODE=\"0660\"");

  // A group other than root that may read and write: the caller's own, or dialout when running as root.
  if (::getegid() == 0) {
    ASSERT_EQ(::chown(file_.c_str(), static_cast<uid_t>(-1), 20), 0);
  }
  ASSERT_EQ(::chmod(file_.c_str(), 0660), 0);
  const std::string hint = Text(platform::SerialError::kDenied);
  EXPECT_NE(hint.find(": join the group "), std::string::npos) << hint;
  EXPECT_NE(hint.find(" and log in again"), std::string::npos) << hint;
}

}  // namespace
