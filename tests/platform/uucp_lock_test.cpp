// Lock files in a lock folder of the test's choosing: the name for each kind of device path, the file's
// form, a live owner keeping the port, a stale lock taken over, a folder that cannot be written, planted
// files that are no lock, and a takeover racing another process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "platform/line_release.h"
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
  const auto binaryOf = [](int pid) {
    std::string binary(sizeof(int), '\0');
    std::memcpy(binary.data(), &pid, sizeof pid);
    return binary;
  };
  // Pids whose first byte reads as a digit or a space are binary all the same; four bytes of text are text.
  const struct {
    std::string content;
    int pid;
  } cases[] = {{binaryOf(26681), 26681}, {binaryOf(25632), 25632}, {binaryOf(12345), 12345},
               {binaryOf(4194303), 4194303}, {"1234", 1234}, {"123\n", 123}, {" 42\n", 42}};
  for (const auto& c : cases) {
    WriteLock(c.content);
    EXPECT_EQ(platform::ReadLockPid(LockFile()), c.pid);
  }
  const int parent = static_cast<int>(::getppid());
  WriteLock(binaryOf(parent));
  EXPECT_EQ(platform::ReadLockPid(LockFile()), parent);
  platform::UucpLock lock;
  EXPECT_EQ(lock.Acquire(device_, dir_.string()), platform::UucpLock::Outcome::kHeld);
}

// Anyone may plant a file in the lock folder: nothing there hangs, exhausts or misleads the reader.
TEST_F(UucpLockTest, PlantedFilesAreReadWithoutHangingOrCrashing) {
  using Outcome = platform::UucpLock::Outcome;
  using Hold = platform::UucpLock::Hold;
  const std::string live = (dir_ / "live").string();
  std::ofstream(live) << PidText(static_cast<int>(::getppid()));
  struct Case {
    const char* name;
    void (*plant)(const std::string& lock, const std::string& live);
    Outcome outcome;
    Hold hold;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& f, const std::string&) { ASSERT_EQ(::mkfifo(f.c_str(), 0666), 0); },
       Outcome::kHeld, Hold::kUnknown},
      {"a link to /dev/zero", [](const std::string& f, const std::string&) { fs::create_symlink("/dev/zero", f); },
       Outcome::kHeld, Hold::kUnknown},
      {"a link to a live lock", [](const std::string& f, const std::string& l) { fs::create_symlink(l, f); },
       Outcome::kHeld, Hold::kUnknown},
      {"a folder", [](const std::string& f, const std::string&) { fs::create_directory(f); }, Outcome::kHeld,
       Hold::kUnknown},
      // A regular file is read for 64 bytes at most; naming no pid, it is stale like any other.
      {"a 3 GB sparse file",
       [](const std::string& f, const std::string&) {
         { std::ofstream create(f); }
         fs::resize_file(f, 3ull << 30);
       },
       Outcome::kLocked, Hold::kUnknown},
  };
  for (const Case& c : cases) {
    c.plant(LockFile(), live);
    EXPECT_EQ(platform::ReadLockPid(LockFile()), 0) << c.name;
    platform::UucpLock lock;
    EXPECT_EQ(lock.Acquire(device_, dir_.string()), c.outcome) << c.name;
    if (c.outcome == Outcome::kHeld) {
      EXPECT_EQ(lock.HeldAs(), c.hold) << c.name;
      EXPECT_FALSE(lock.OwnerUser().empty()) << c.name;
      EXPECT_TRUE(fs::exists(fs::symlink_status(LockFile()))) << c.name << ": left alone";
    }
    lock.Release();
    fs::remove_all(LockFile());
  }
}

// Where our own lock cannot be written (a folder this user may not write, a full disk), a lock that is
// there still keeps the port; a stale one protects nobody, and the port is used without a lock.
TEST_F(UucpLockTest, ExistingLockIsHonouredWhereOursCannotBeWritten) {
  using Outcome = platform::UucpLock::Outcome;
  const int parent = static_cast<int>(::getppid());
  const int gone = GonePid();
  for (const bool readOnly : {true, false}) {
    if (readOnly && ::geteuid() == 0) continue;  // root writes in any folder; the full disk stands in
    for (const auto& [lockText, expected] : {std::pair{PidText(parent), Outcome::kHeld}, std::pair{PidText(gone), Outcome::kNoLockDir}}) {
      WriteLock(lockText);
      const pid_t child = ::fork();
      if (child == 0) {
        if (readOnly) {
          fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        } else {
          // A file-size limit of nothing fails every write as a full disk would.
          ::signal(SIGXFSZ, SIG_IGN);
          const rlimit none{0, 0};
          ::setrlimit(RLIMIT_FSIZE, &none);
        }
        platform::UucpLock lock;
        const Outcome outcome = lock.Acquire(device_, dir_.string());
        const bool ok = outcome == expected && (outcome != Outcome::kHeld || lock.OwnerPid() == parent);
        ::_exit(ok ? 0 : 1 + static_cast<int>(outcome));
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      fs::permissions(dir_, fs::perms::owner_all);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << (readOnly ? "read-only folder" : "full disk") << ", lock " << lockText << ": outcome " << WEXITSTATUS(status) - 1;
      fs::remove(LockFile());
    }
  }
}

// Another process acts between our judging a lock stale and removing it: whatever it put there is judged
// anew, and no two lock holders ever come out of it.
TEST_F(UucpLockTest, StaleTakeoverNeverRemovesALockTakenMeanwhile) {
  using Outcome = platform::UucpLock::Outcome;
  const int parent = static_cast<int>(::getppid());
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    Outcome expected;
    int ownerPid;
  };
  platform::UucpLock other;
  Outcome otherOutcome = Outcome::kNoLockDir;
  const Case cases[] = {
      // A program without the flock (another vendor's) replaces the stale lock with its own.
      {"another program takes it",
       [&] {
         fs::remove(LockFile());
         std::ofstream(LockFile() + ".new") << PidText(parent);
         fs::rename(LockFile() + ".new", LockFile());
       },
       Outcome::kHeld, parent},
      // A second updater finds the takeover under way and leaves the port to it.
      {"a second updater tries", [&] { otherOutcome = other.Acquire(device_, dir_.string()); }, Outcome::kLocked,
       ::getpid()},
  };
  for (const Case& c : cases) {
    WriteLock(PidText(GonePid()));
    platform::UucpLock lock(c.meanwhile);
    EXPECT_EQ(lock.Acquire(device_, dir_.string()), c.expected) << c.name;
    EXPECT_EQ(platform::ReadLockPid(LockFile()), c.ownerPid) << c.name;
    EXPECT_FALSE(lock.Held() && other.Held()) << c.name << ": two holders";
    lock.Release();
    other.Release();
    fs::remove(LockFile());
  }
  EXPECT_EQ(otherOutcome, Outcome::kHeld);
}

TEST_F(UucpLockTest, ReleaseLeavesALockThatReplacedOurs) {
  platform::UucpLock lock;
  ASSERT_EQ(lock.Acquire(device_, dir_.string()), platform::UucpLock::Outcome::kLocked);
  fs::remove(LockFile());
  WriteLock(PidText(static_cast<int>(::getppid())));
  lock.Release();
  EXPECT_TRUE(fs::exists(LockFile())) << "another's lock is not ours to remove";
}

TEST_F(UucpLockTest, ProcessEndingAtOnceRemovesItsLock) {
  platform::UucpLock lock;
  ASSERT_EQ(lock.Acquire(device_, dir_.string()), platform::UucpLock::Outcome::kLocked);
  EXPECT_FALSE(platform::ReleaseOpenLine()) << "no line was open";
  EXPECT_FALSE(fs::exists(LockFile())) << "what a second Ctrl-C runs removes the lock file too";
}

TEST_F(UucpLockTest, UnwritableFolderMeansNoLock) {
  platform::UucpLock lock;
  EXPECT_EQ(lock.Acquire(device_, (dir_ / "missing").string()), platform::UucpLock::Outcome::kNoLockDir);
  EXPECT_FALSE(lock.Held());
}

}  // namespace
