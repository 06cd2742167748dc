// hlx520-flash under a file-size limit (as `ulimit -f` sets it) with SIGXFSZ at its default, as a shell
// hands it over: a trace, the service log, the --json report or standard error reaching the limit fails
// that write only. The program is never ended by the signal, the Write ends with its own status, no
// temporary file is left, and the port is not left locked: the next write on it goes through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shop/log/service_log.h"
#include "testing/sim/sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadAll;

// Starts hlx520-flash as a shell under `ulimit -f` would: SIGXFSZ at its default and the limit in bytes;
// standard error into errPath (or /dev/null when empty). Its process id.
pid_t StartUnderLimit(const std::vector<std::string>& args, rlim_t bytes, const std::string& errPath) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    const int err = ::open(errPath.empty() ? "/dev/null" : errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = ::open("/dev/null", O_RDWR);
    ::dup2(none, STDIN_FILENO);
    ::dup2(none, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<char*> argv{const_cast<char*>(HLX520_FLASH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(HLX520_FLASH, argv.data());
    ::_exit(127);
  }
  return pid;
}

// The exit status once it ends (128 + the signal that ended it), or -1 after four minutes, when it is killed.
int Ended(pid_t pid) {
  int status = 0;
  for (int waited = 0; waited < 240000; waited += 10) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

int FlashUnderLimit(const std::vector<std::string>& args, rlim_t bytes, const std::string& errPath) {
  return Ended(StartUnderLimit(args, bytes, errPath));
}

// A file of whole records ending 200 bytes short of bytes, for a log that the next record takes past the
// limit.
void FillLog(const fs::path& path, std::size_t bytes) {
  shop::log::ServiceRecord r;
  r.time = "2026-12-16T14:05:40Z";
  r.result = "written";
  r.exitStatus = 0;
  std::string text;
  for (int i = 0; text.size() + 2000 < bytes; ++i) {
    r.serial = std::to_string(i);
    text += shop::log::ToLine(r);
  }
  r.cause = std::string(bytes - 200 - text.size() - shop::log::ToLine(r).size(), 'c');
  text += shop::log::ToLine(r);
  std::ofstream(path, std::ios::binary) << text;
}

// A simulated radio waiting for writes, and a folder of the test's own for the files the runs make.
class FileSizeLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.empty());
    ASSERT_FALSE(pty.empty());
  }
  static constexpr rlim_t kLimit = 64 << 10;
  test_support::TempDir temp{"hlx520-fsize"};
  const fs::path& dir = temp.Path();
  radio_sim::SimProcess sim;
  const std::string pty = sim.StartForTerminal(HLX520_RADIO_SIM, {});
  const std::string log = (dir / "service.jsonl").string();
};

TEST_F(FileSizeLimitTest, AWriteAtTheLimitFailsThatWriteOnlyAndTheRadioIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    rlim_t limit;
    int status;
    std::string said;  // on standard error; empty: not looked at (standard error itself is limited)
  };
  const Case cases[] = {
      {"a trace", {"write", "-p", pty, "-y", "--no-log", "--trace", (dir / "trace.txt").string()}, kLimit, 0, ""},
      {"the log of a single write", {"write", "-p", pty, "-y", "--log", log}, kLimit, 0,
       "hlx520-flash: warning: cannot write the service log " + log + ": File too large"},
      {"the log of a batch", {"write", "-y", "-r", "0", "-p", pty, "--log", log}, kLimit, 0,
       "hlx520-flash: warning: cannot write the service log " + log + ": File too large"},
      {"the --json report of a batch", {"write", "-y", "-p", pty, "--no-log", "--json", (dir / "r.json").string()}, 600,
       19, ""},
      {"standard error", {"write", "-p", pty, "-y", "--no-log"}, 40, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillLog(log, kLimit);
    const fs::path err = dir / "err";
    const int status = FlashUnderLimit(c.args, c.limit, c.limit >= kLimit ? err.string() : "");
    EXPECT_EQ(status, c.status) << "128 + 25 is death by SIGXFSZ\n" << ReadAll(err);
    if (!c.said.empty()) {
      EXPECT_NE(ReadAll(err).find(c.said), std::string::npos) << ReadAll(err);
    }
    // Every file the run made is one it meant to make, and the log still ends with a whole line.
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "service.jsonl" || name == "err" || name == "trace.txt") << "left behind: " << name;
    }
    const std::string text = ReadAll(log);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(shop::log::ReadRecords(text).skipped, 0u);
    fs::remove(dir / "trace.txt");
  }
  // Nothing left holds the port: a write without a limit goes through.
  EXPECT_EQ(FlashUnderLimit({"write", "-p", pty, "-y", "--no-log"}, RLIM_INFINITY, (dir / "err").string()), 0)
      << ReadAll(dir / "err");
}

// A station whose log reaches the limit with its first radio: the slot says PASS, the record is a warning, and
// Ctrl-C ends the station with its own status.
TEST_F(FileSizeLimitTest, AStationGoesOnPastTheLimit) {
  FillLog(log, kLimit);
  const fs::path err = dir / "err";
  const pid_t station = StartUnderLimit({"station", "-y", "-p", pty, "--interval", "0.2", "--log", log}, kLimit, err.string());
  ASSERT_GT(station, 0);
  bool passed = false;
  for (int waited = 0; !passed && waited < 240000; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    passed = ReadAll(err).find("PASS ") != std::string::npos;
  }
  ::kill(station, SIGINT);
  EXPECT_EQ(Ended(station), 17) << ReadAll(err);
  EXPECT_TRUE(passed) << ReadAll(err);
  EXPECT_NE(ReadAll(err).find("warning: cannot write the service log " + log + ": File too large"), std::string::npos)
      << ReadAll(err);
  EXPECT_EQ(shop::log::ReadRecords(ReadAll(log)).skipped, 0u);
}

}  // namespace
