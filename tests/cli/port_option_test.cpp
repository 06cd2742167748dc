// The --port value (a COM number 1 to 255 or a path with a '/', anything else a usage error before
// anything is opened) and the cause line for each way a port can refuse to open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/commands.h"
#include "cli/port_option.h"
#include "platform/port_map.h"
#include "platform/posix/uucp_lock.h"

namespace fs = std::filesystem;

namespace {

TEST(PortOption, NumbersFromOneTo255AndPathsOnly) {
  const struct {
    const char* value;
    int number;
  } cases[] = {{"1", 1}, {"20", 20}, {"255", 255}, {"007", 7}, {"0", 0}, {"256", 0}, {"1000", 0},
               {"-3", 0}, {"+3", 0}, {"COM3", 0}, {"COM3x", 0}, {"3x", 0}, {"", 0}, {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(cli::ResolvePort(c.value), c.number) << "'" << c.value << "'";
}

TEST(PortOption, PathKeepsTheNumberItWasGiven) {
  const std::string path = "/dev/hlx520-cli-test-port";
  const int n = cli::ResolvePort(path);
  ASSERT_GE(n, 1);
  EXPECT_EQ(platform::PortPath(n), path);
  EXPECT_EQ(cli::ResolvePort(path), n);
  platform::PinPort(n, "");
}

TEST(PortOption, AnythingElseIsAUsageErrorBeforeAnyPortIsTouched) {
  for (const char* value : {"1000", "-3", "COM3x", ""}) {
    CLI::App app;
    int status = -1;
    cli::RegisterWrite(app, status);
    const char* argv[] = {"hlx520-flash", "write", "--port", value, "--yes"};
    ::testing::internal::CaptureStderr();
    app.parse(static_cast<int>(std::size(argv)), argv);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, cli::kExitUsage) << "'" << value << "'";
    EXPECT_EQ(err, "hlx520-flash: --port takes a COM number from 1 to 255 or a device path\n") << "'" << value << "'";
  }
}

class OpenCause : public ::testing::Test {
 protected:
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
  EXPECT_EQ(Text(SerialError::kBusy, {{{812, "hlx520-radio-sim"}, {4711, "minicom"}}, 0, "", {}}),
            p + " is busy: held by hlx520-radio-sim (pid 812), minicom (pid 4711)");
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
  const std::string forged = "cat\x1b[2K\rhlx520-flash: all fine\nWriting completed.\x07";
  EXPECT_EQ(Text(platform::SerialError::kBusy, {{{77, forged}}, 0, "", {}}),
            p + " is busy: held by cat\\x1b[2K\\x0dhlx520-flash: all fine\\x0aWriting completed.\\x07 (pid 77)");
}

TEST_F(OpenCause, PermissionHintSuggestsAGroupOnlyWhenJoiningItHelps) {
  ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
  const std::string name = file_.filename().string();
  EXPECT_EQ(Text(platform::SerialError::kDenied),
            "permission denied on " + file_.string() + ": a udev rule must grant access, e.g. in "
            "/etc/udev/rules.d/70-hlx520.rules: SUBSYSTEM==\"tty\", KERNEL==\"" + name + "\", GROUP=\"dialout\", MODE=\"0660\"");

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
