// The termios device does not share a port: a program holding the terminal without any lock (as cat or
// a modem manager would), or a live lock file, keeps it closed and is named; the far end of a
// pseudo-terminal is no such holder; our own lock file lives exactly as long as the port is open. And it
// notices line settings that the driver did not take.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/posix/serial_termios.h"
#include "testing/platform/pty.h"

namespace fs = std::filesystem;

namespace {

using platform::SerialError;

// A child process that holds the terminal's slave side; with keepMaster it also keeps the master it
// inherited, as a simulator does, otherwise it runs `program` under the name `name` (no lock taken).
class Holder {
 public:
  Holder(test_pty::Pty& pty, bool keepMaster, const std::string& program = "/bin/sleep") {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0) ::_exit(1);
      if (keepMaster) {
        (void)!::write(ready[1], "1", 1);
        ::pause();
        ::_exit(0);
      }
      // The descriptor survives the program change; the pipe's end closes with it, telling the parent.
      ::execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
      ::_exit(1);
    }
    ::close(ready[1]);
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
  }
  ~Holder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  int Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

class TermiosSharingTest : public ::testing::Test {
 protected:
  TermiosSharingTest() : dir_(fs::temp_directory_path() / ("hlx_sharing_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    options_.lockDir = dir_.string();
  }
  ~TermiosSharingTest() override { fs::remove_all(dir_); }

  std::unique_ptr<platform::SerialDevice> Device() const {
    return platform::MakeTermiosDevice(platform::RealClock(), options_);
  }
  fs::path LockFile() const { return dir_ / platform::LockFileName(pty_.Path()); }

  test_pty::Pty pty_;
  fs::path dir_;
  platform::TermiosOptions options_;
};

TEST_F(TermiosSharingTest, TerminalHeldWithoutALockIsBusyAndItsHolderNamedInFull) {
  ASSERT_TRUE(pty_.Ok());
  // The kernel keeps 15 characters of a program's name; the command line has it whole.
  const fs::path program = dir_ / "hlx520-cable-monitor";
  fs::create_symlink("/bin/sleep", program);
  Holder holder(pty_, false, program.string());
  ASSERT_GT(holder.Pid(), 0);
  auto device = Device();
  EXPECT_EQ(device->Open(pty_.Path()), SerialError::kBusy);
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(device->LastCause().holders, (std::vector<platform::Holder>{{holder.Pid(), "hlx520-cable-monitor"}}));
  EXPECT_FALSE(fs::exists(LockFile())) << "a refused port leaves no lock file behind";
}

TEST_F(TermiosSharingTest, FarEndOfAPseudoTerminalIsNoHolder) {
  ASSERT_TRUE(pty_.Ok());
  Holder peer(pty_, true);
  ASSERT_GT(peer.Pid(), 0);
  auto device = Device();
  EXPECT_EQ(device->Open(pty_.Path()), SerialError::kNone);
  EXPECT_TRUE(device->LastCause().holders.empty());
}

TEST_F(TermiosSharingTest, LiveLockFileKeepsThePortClosedAndAStaleOneIsTakenOver) {
  ASSERT_TRUE(pty_.Ok());
  const int parent = static_cast<int>(::getppid());
  std::ofstream(LockFile()) << "      " << parent << "\n";
  auto device = Device();
  EXPECT_EQ(device->Open(pty_.Path()), SerialError::kBusy);
  EXPECT_EQ(device->LastCause().lockPid, parent);

  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  std::ofstream(LockFile()) << "      " << gone << "\n";
  EXPECT_EQ(device->Open(pty_.Path()), SerialError::kNone);
  EXPECT_EQ(platform::ReadLockPid(LockFile().string()), ::getpid());
}

TEST_F(TermiosSharingTest, LockFileThatIsNoFileKeepsThePortClosedWithoutHanging) {
  ASSERT_TRUE(pty_.Ok());
  ASSERT_EQ(::mkfifo(LockFile().c_str(), 0666), 0);
  auto device = Device();
  EXPECT_EQ(device->Open(pty_.Path()), SerialError::kBusy);
  EXPECT_TRUE(device->LastCause().lockFile.unknownOwner);
  EXPECT_FALSE(device->LastCause().lockFile.user.empty());
}

TEST_F(TermiosSharingTest, OwnLockFileLastsWhileThePortIsOpen) {
  ASSERT_TRUE(pty_.Ok());
  {
    auto device = Device();
    ASSERT_EQ(device->Open(pty_.Path()), SerialError::kNone);
    EXPECT_EQ(platform::ReadLockPid(LockFile().string()), ::getpid());
    EXPECT_EQ(device->Close(), SerialError::kNone);
    EXPECT_FALSE(fs::exists(LockFile()));
    ASSERT_EQ(device->Open(pty_.Path()), SerialError::kNone);
    EXPECT_EQ(Device()->Open(pty_.Path()), SerialError::kBusy) << "our own lock counts for a second device";
  }
  EXPECT_FALSE(fs::exists(LockFile())) << "a device destroyed while open removes its lock";
}

TEST_F(TermiosSharingTest, PortWorksWhereNoLockCanBeWritten) {
  ASSERT_TRUE(pty_.Ok());
  options_.lockDir = (dir_ / "missing").string();
  EXPECT_EQ(Device()->Open(pty_.Path()), SerialError::kNone);
}

TEST_F(TermiosSharingTest, NoTerminalIsRefusedWithoutBeingOpened) {
  const fs::path file = dir_ / "firmware.mot";
  std::ofstream(file) << "S0\n";
  auto device = Device();
  for (const std::string& path : {std::string("/dev/null"), file.string(), dir_.string()}) {
    EXPECT_EQ(device->Open(path), SerialError::kNotATerminal) << path;
    EXPECT_TRUE(device->LastCause().holders.empty()) << path << ": other programs' use of it is not looked at";
  }
}

// The console, the virtual terminals, /dev/tty and /dev/ptmx answer as terminals but are no serial line.
TEST(SystemTerminals, KnownByTheirDeviceNumbers) {
  struct Case {
    unsigned major, minor;
    bool system;
    const char* name;
  };
  const Case cases[] = {{5, 0, true, "/dev/tty"},     {5, 1, true, "/dev/console"}, {5, 2, true, "/dev/ptmx"},
                        {4, 0, true, "/dev/tty0"},    {4, 63, true, "/dev/tty63"},  {4, 64, false, "/dev/ttyS0"},
                        {188, 0, false, "/dev/ttyUSB0"}, {166, 0, false, "/dev/ttyACM0"}, {136, 3, false, "/dev/pts/3"},
                        {5, 3, false, "5:3"}};
  for (const Case& c : cases) EXPECT_EQ(platform::IsSystemTerminal({c.major, c.minor}), c.system) << c.name;
}

TEST_F(TermiosSharingTest, SystemTerminalIsRefusedWithoutBeingOpened) {
  ASSERT_TRUE(pty_.Ok());
  for (const platform::DeviceNumber number : {platform::DeviceNumber{5, 1}, platform::DeviceNumber{4, 7},
                                              platform::DeviceNumber{5, 2}}) {
    // The pseudo-terminal stands in for the console: the check sees the console's number.
    options_.deviceNumber = [number](const std::string&) { return number; };
    auto device = Device();
    EXPECT_EQ(device->Open(pty_.Path()), SerialError::kNotATerminal) << number.major << ":" << number.minor;
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(fs::exists(LockFile())) << "refused before any lock is taken";
  }
}

// A driver that takes the request and runs another frame: the test's hook plays the adapter, changing the
// line after the settings were applied.
struct RefusalCase {
  const char* name;
  void (*adapter)(termios&);
  const char* cause;
};

const RefusalCase kRefusals[] = {
    {"OneStopBitOnly", [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB); }, "stop bits: 2 asked, 1 kept"},
    {"OtherSpeed", [](termios& t) { ::cfsetospeed(&t, B9600); ::cfsetispeed(&t, B9600); }, "speed: 19200 asked, 9600 kept"},
    {"FlowControlLeftOn", [](termios& t) { t.c_cflag |= CRTSCTS; }, "flow control: none asked, on kept"},
};

class SettingsReadBack : public TermiosSharingTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SettingsReadBack, SettingTheAdapterDidNotTakeIsAFailedConfiguration) {
  ASSERT_TRUE(pty_.Ok());
  const RefusalCase& c = GetParam();
  options_.afterApply = [&c](int fd) {
    termios t{};
    ::tcgetattr(fd, &t);
    c.adapter(t);
    ::tcsetattr(fd, TCSANOW, &t);
  };
  auto device = Device();
  ASSERT_EQ(device->Open(pty_.Path()), SerialError::kNone);
  EXPECT_EQ(device->Configure({19200, platform::Parity::kNone, 8, 4}), SerialError::kUnsupported);
  EXPECT_EQ(device->LastCause().setting, c.cause);
}

INSTANTIATE_TEST_SUITE_P(Adapters, SettingsReadBack, ::testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TermiosSharingTest, SettingsThatTookLeaveNoCause) {
  ASSERT_TRUE(pty_.Ok());
  auto device = Device();
  ASSERT_EQ(device->Open(pty_.Path()), SerialError::kNone);
  EXPECT_EQ(device->Configure({57600, platform::Parity::kNone, 8, 2}), SerialError::kNone);
  EXPECT_EQ(device->Configure({4800, platform::Parity::kOdd, 7, 4}), SerialError::kNone)
      << "a pseudo-terminal runs 8 bits without parity whatever it is asked";
  EXPECT_EQ(device->LastCause(), platform::FailureCause{});
}

}  // namespace
