// What the process does at its edges, each in a child process of its own: a second stop signal while no
// port is open ends at once with a stop line that says so and removes the lock file, and standard
// descriptors closed at start are opened before anything else can take their numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "cli/commands.h"
#include "cli/signals.h"
#include "cli/standard_fds.h"
#include "platform/posix/uucp_lock.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ProcessTest : public ::testing::Test {
 protected:
  // Runs body in a child with standard error going to a file; returns its exit status, -1 for a signal.
  int InChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int err = ::open((dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, STDERR_FILENO);
      ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    err_ = test_support::ReadAll(dir_ / "stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  test_support::TempDir temp_{"hlx_process"};
  const fs::path& dir_ = temp_.Path();
  std::string err_;
};

TEST_F(ProcessTest, SecondSignalWithNoPortOpenSaysSoAndRemovesTheLock) {
  const std::string lockDir = dir_.string();
  EXPECT_EQ(InChild([&] {
              platform::UucpLock lock;
              if (lock.Acquire("/dev/ttyUSB9", lockDir) != platform::UucpLock::Outcome::kLocked) return 1;
              cli::StopSignals signals;
              ::raise(SIGINT);
              ::raise(SIGINT);  // ends the process in its handler
              return 2;
            }),
            cli::kExitCanceled);
  EXPECT_EQ(err_, "\nhlx520-flash: stopped at once; no port was open\n");
  EXPECT_FALSE(fs::exists(dir_ / "LCK..ttyUSB9")) << "the lock goes with the process";
}

TEST_F(ProcessTest, ClosedStandardDescriptorsAreOpenedBeforeAnythingTakesThem) {
  const std::string stand = (dir_ / "null").string();
  std::ofstream(stand) << "";
  for (const int closed : {0, 1, 2}) {
    EXPECT_EQ(InChild([&] {
                ::close(closed);
                cli::OpenClosedStandardFds(stand.c_str());
                struct stat st {}, expected {};
                if (::fstat(closed, &st) != 0 || ::stat(stand.c_str(), &expected) != 0) return 1;
                if (st.st_ino != expected.st_ino) return 2;
                // The stop signals' pipe, the first descriptor the updater makes, is no standard one.
                cli::StopSignals signals;
                return signals.WakeFd() > 2 ? 0 : 3;
              }),
              0)
        << "fd " << closed;
  }
}

}  // namespace
