// Who holds a device, over a fixture of the process table: descriptor links lead to real device nodes,
// so matching goes by device number whatever path a holder used; the caller itself, the far end of a
// pseudo-terminal and entries that are no process, or cannot be read, are left out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/device_holders.h"
#include "platform/posix/pseudo_terminal.h"

namespace fs = std::filesystem;

namespace {

class DeviceHoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Ok());
    root_ = fs::temp_directory_path() / ("hlx_holders_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A process entry with a command name and descriptors that link to the given targets.
  void AddProcess(const std::string& pid, const std::string& name, const std::vector<fs::path>& fds) {
    const fs::path dir = root_ / pid;
    fs::create_directories(dir / "fd");
    fs::create_directories(dir / "fdinfo");
    std::ofstream(dir / "comm") << name << "\n";
    int n = 0;
    for (const fs::path& target : fds) fs::create_symlink(target, dir / "fd" / std::to_string(n++));
  }
  static std::string Pid(int offset) { return std::to_string(::getpid() + offset); }
  std::vector<platform::Holder> Holders(const std::string& device) const {
    return platform::FindHolders(device, root_.string());
  }

  platform::PseudoTerminal pty_ = platform::OpenPseudoTerminal();
  fs::path root_;
};

TEST_F(DeviceHoldersTest, ProcessesWithADescriptorOnTheDeviceInPidOrder) {
  const fs::path alias = root_ / "by-id-link";
  fs::create_symlink(pty_.slavePath, alias);
  AddProcess(Pid(3), "minicom", {"/dev/null", alias});       // opened through another name
  AddProcess(Pid(1), "radio-sim", {pty_.slavePath});
  AddProcess(Pid(2), "bash", {"/dev/null", "/dev/zero"});     // holds other devices only
  AddProcess(Pid(0), "hlx520-flash", {pty_.slavePath});        // the caller itself
  AddProcess(Pid(4), "gone", {root_ / "no-such-target"});     // a descriptor link that leads nowhere
  fs::create_directories(root_ / Pid(5));                      // no descriptor folder to read
  AddProcess("self", "alias", {pty_.slavePath});               // not a process number
  AddProcess("-7", "negative", {pty_.slavePath});

  const std::vector<platform::Holder> expected = {{::getpid() + 1, "radio-sim"}, {::getpid() + 3, "minicom"}};
  EXPECT_EQ(Holders(pty_.slavePath), expected);
  EXPECT_EQ(Holders(alias.string()), expected) << "the device asked for by another name";
}

TEST_F(DeviceHoldersTest, FarEndOfAPseudoTerminalIsNoHolderAndNamesComeFromTheCommandLine) {
  struct stat st {};
  ASSERT_EQ(::stat(pty_.slavePath.c_str(), &st), 0);
  const auto index = platform::PseudoTerminalIndex(major(st.st_rdev), minor(st.st_rdev));
  ASSERT_TRUE(index.has_value());
  // Descriptor 1 of each is on the pseudo-terminal multiplexer, for this terminal's master or another's.
  AddProcess(Pid(1), "hlx520-radio-si", {pty_.slavePath, "/dev/ptmx"});
  std::ofstream(root_ / Pid(1) / "fdinfo/1") << "pos:\t0\nflags:\t02\ntty-index:\t" << *index << "\n";
  AddProcess(Pid(2), "socat", {pty_.slavePath, "/dev/ptmx"});
  std::ofstream(root_ / Pid(2) / "fdinfo/1") << "tty-index:\t" << *index + 1 << "\n";
  AddProcess(Pid(3), "hlx520-cable-mo", {pty_.slavePath});
  std::ofstream(root_ / Pid(3) / "cmdline", std::ios::binary) << std::string("/opt/bin/hlx520-cable-monitor\0--quiet\0", 38);

  const std::vector<platform::Holder> expected = {{::getpid() + 2, "socat"}, {::getpid() + 3, "hlx520-cable-monitor"}};
  EXPECT_EQ(Holders(pty_.slavePath), expected);
}

TEST_F(DeviceHoldersTest, NothingForAPathThatIsNoDevice) {
  std::ofstream(root_ / "plain") << "text";
  AddProcess(Pid(2), "less", {root_ / "plain"});
  EXPECT_TRUE(Holders((root_ / "plain").string()).empty());
  EXPECT_TRUE(Holders("/dev/hlx520-no-such-port").empty());
  EXPECT_TRUE(platform::FindHolders("/dev/null", (root_ / "no-table").string()).empty());
}

TEST(DeviceHolders, FindsAnotherProcessHoldingATerminalInTheRealTable) {
  platform::PseudoTerminal pty = platform::OpenPseudoTerminal();
  ASSERT_TRUE(pty.Ok());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pty.master.Reset();  // holding the master too would make the child the line's far end
    const int fd = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
    (void)!::write(ready[1], fd >= 0 ? "1" : "0", 1);
    ::pause();
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  const std::vector<platform::Holder> holders = platform::FindHolders(pty.slavePath);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(ok, '1');
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].pid, child);
  EXPECT_FALSE(holders[0].name.empty());
}

}  // namespace
