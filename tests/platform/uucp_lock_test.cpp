// Lock files in a lock folder of the test's choosing: the name for each kind of device path, the file's
// form, a live owner keeping the port, a stale lock taken over, and a folder that cannot be written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/uucp_lock.h"

namespace fs = std::filesystem;

namespace {

class UucpLockTest : public ::testing::Test {
 protected:
  UucpLockTest() : dir_(fs::temp_directory_path() / ("hlx_lock_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~UucpLockTest() override { fs::remove_all(dir_); }

  std::string LockFile() const { return (dir_ / "LCK..ttyUSB7").string(); }
  std::string Read(const std::string& file) const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteLock(const std::string& text) const { std::ofstream(LockFile(), std::ios::binary) << text; }
  // The pid of a process that has ended and been reaped.
  static int GonePid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }
  static std::string PidText(int pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
  }

  fs::path dir_;
  const std::string device_ = "/dev/ttyUSB7";
};

TEST(LockFileName, FollowsTheDeviceNameUnderDev) {
  EXPECT_EQ(platform::LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(platform::LockFileName("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(platform::LockFileName("/somewhere/else/ttyS9"), "LCK..ttyS9");

  const fs::path dir = fs::temp_directory_path() / ("hlx_lockname_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::create_symlink("/dev/null", dir / "usb-Acme_Cable-if00");
  EXPECT_EQ(platform::LockFileName((dir / "usb-Acme_Cable-if00").string()), "LCK..null")
      << "a symlink locks the device it leads to";
  fs::remove_all(dir);
}

TEST_F(UucpLockTest, TakenLockHoldsOurPidAsTenCharactersAndGoesOnRelease) {
  platform::UucpLock lock;
  ASSERT_EQ(lock.Acquire(device_, dir_.string()), platform::UucpLock::Outcome::kLocked);
  EXPECT_EQ(Read(LockFile()), PidText(::getpid()));
  EXPECT_EQ(platform::ReadLockPid(LockFile()), ::getpid());
  lock.Release();
  EXPECT_FALSE(fs::exists(LockFile()));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0) << "no scratch file left";
}

TEST_F(UucpLockTest, LockGoesWithItsObject) {
  {
    platform::UucpLock lock;
    ASSERT_EQ(lock.Acquire(device_, dir_.string()), platform::UucpLock::Outcome::kLocked);
    platform::UucpLock moved = std::move(lock);
    EXPECT_TRUE(moved.Held());
    EXPECT_FALSE(lock.Held());
  }
  EXPECT_FALSE(fs::exists(LockFile()));
}

TEST_F(UucpLockTest, LiveOwnerKeepsThePort) {
  const int parent = static_cast<int>(::getppid());
  WriteLock(PidText(parent));
  platform::UucpLock lock;
  EXPECT_EQ(lock.Acquire(device_, dir_.string()), platform::UucpLock::Outcome::kHeld);
  EXPECT_EQ(lock.OwnerPid(), parent);
  EXPECT_EQ(Read(LockFile()), PidText(parent)) << "another's lock is left alone";
  lock.Release();
  EXPECT_TRUE(fs::exists(LockFile()));
}

TEST_F(UucpLockTest, StaleLocksAreTakenOver) {
  for (const std::string& stale : {PidText(GonePid()), std::string("garbage"), std::string()}) {
    WriteLock(stale);
    platform::UucpLock lock;
    EXPECT_EQ(lock.Acquire(device_, dir_.string()), platform::UucpLock::Outcome::kLocked) << "'" << stale << "'";
    EXPECT_EQ(Read(LockFile()), PidText(::getpid()));
  }
}

TEST_F(UucpLockTest, OldBinaryLocksAreRead) {
  const int parent = static_cast<int>(::getppid());
  std::string binary(sizeof(int), '\0');
  std::memcpy(binary.data(), &parent, sizeof parent);
  WriteLock(binary);
  EXPECT_EQ(platform::ReadLockPid(LockFile()), parent);
  platform::UucpLock lock;
  EXPECT_EQ(lock.Acquire(device_, dir_.string()), platform::UucpLock::Outcome::kHeld);
}

TEST_F(UucpLockTest, UnwritableFolderMeansNoLock) {
  platform::UucpLock lock;
  EXPECT_EQ(lock.Acquire(device_, (dir_ / "missing").string()), platform::UucpLock::Outcome::kNoLockDir);
  EXPECT_FALSE(lock.Held());
}

}  // namespace
