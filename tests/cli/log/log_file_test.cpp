// The service log's file as writers leave it: never reached through a link another user planted (named
// after this month's log, in a shared folder or under XDG_STATE_HOME), shareable by a folder's group, and
// ending in whole lines whatever happened to the writer before (a record cut by a file-size limit, writers
// killed with SIGKILL while others go on): every record of a writer that was not killed is read back whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shop/log/log_file.h"
#include "shop/log/service_log.h"
#include "tests/cli/log/as_another_user.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using shop::log::ServiceRecord;
using test_support::ReadAll;

std::string Line(const std::string& serial, std::size_t causeBytes = 40) {
  ServiceRecord r;
  r.time = "2026-12-16T14:05:40Z";
  r.serial = serial;
  r.result = "written";
  r.cause = std::string(causeBytes, 'c');
  r.exitStatus = 0;
  return shop::log::ToLine(r);
}

bool Append(const fs::path& path, const std::string& line) {
  std::string error;
  return shop::log::AppendRecord(path.string(), line, error);
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    std::ofstream(dir_ / "victim") << "root's file\n";
  }
  test_support::TempDir temp_{"hlx520-log-file"};
  const fs::path& dir_ = temp_.Path();
};

// A link named after the month's log, planted by another user where the log goes (or under the name of the
// log's folder): the record is refused with the reason, and what the link leads to is untouched.
TEST_F(LogFileTest, APlantedLinkIsNeverFollowed) {
  if (const std::string why = test_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = test_support::SharedFolder(dir_, "shared");
  const fs::path state = test_support::SharedFolder(dir_, "state");
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  ::unsetenv("HLX520_LOG");
  const std::string viaState = shop::log::LogPathFor("", false, "2026-12");
  const std::string victim = (dir_ / "victim").string();
  const fs::path rootsFolder = dir_ / "roots";
  fs::create_directory(rootsFolder);
  const fs::path linkedState = test_support::SharedFolder(dir_, "linked-state");
  ASSERT_TRUE(test_support::AsAnotherUser([&] {
    std::error_code ec;
    fs::create_directories(fs::path(viaState).parent_path(), ec);
    fs::create_symlink(victim, shared / "2026-12.jsonl", ec);
    fs::create_symlink(victim, viaState, ec);
    fs::create_directory_symlink(rootsFolder, linkedState / "hlx520", ec);
    return !ec;
  }));
  const struct {
    std::string path;
    std::string why;
  } cases[] = {
      {(shared / "2026-12.jsonl").string(), "a symbolic link"},
      {viaState, "a symbolic link"},
      {(linkedState / "hlx520" / "2026-12.jsonl").string(), "its folder is a link another user made"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(shop::log::AppendRecord(c.path, Line("1"), error)) << c.path;
    EXPECT_EQ(error, "cannot open the service log " + c.path + ": " + c.why);
  }
  EXPECT_EQ(ReadAll(victim), "root's file\n");
  EXPECT_TRUE(fs::is_empty(rootsFolder)) << "nothing made in root's folder";
}

// A shared folder (set-gid, its group the writers'): the month's file another user created takes this
// user's records, and the other way round, whatever their umasks.
TEST_F(LogFileTest, AFileInASetGidFolderTakesRecordsFromEveryoneInItsGroup) {
  if (const std::string why = test_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = dir_ / "shared";
  ::chmod(dir_.c_str(), 0711);
  fs::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), 0, test_support::kStrangerId), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 03770), 0);
  const mode_t mask = ::umask(022);
  const fs::path log = shared / "2026-12.jsonl";
  EXPECT_TRUE(Append(log, Line("root")));
  EXPECT_TRUE(test_support::AsAnotherUser([&] { return Append(log, Line("nobody")); }));
  const fs::path next = shared / "2027-01.jsonl";
  EXPECT_TRUE(test_support::AsAnotherUser([&] { return Append(next, Line("nobody")); }));
  ::umask(mask);
  const shop::log::LogRead read = shop::log::ReadRecords(ReadAll(log));
  ASSERT_EQ(read.records.size(), 2u) << ReadAll(log);
  EXPECT_EQ(read.records[1].serial, "nobody");
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  EXPECT_EQ(st.st_gid, test_support::kStrangerId) << "the folder's group";
  ASSERT_EQ(::stat(next.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  EXPECT_EQ(st.st_uid, test_support::kStrangerId);
}

// A record cut short by the file-size limit (as `ulimit -f` sets it) is taken back, and the good records
// that follow are read whole. (A fragment a killed writer left: tests/cli/log/log_append_test.cpp.)
TEST_F(LogFileTest, ARecordCutByTheFileSizeLimitIsTakenBack) {
  const fs::path log = dir_ / "log.jsonl";
  ASSERT_TRUE(Append(log, Line("before")));
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{fs::file_size(log) + 100, RLIM_INFINITY};  // as `ulimit -f` sets it, in bytes here
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(Append(log, Line("cut", 400)) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cut record is reported as not written";
  for (const char* serial : {"after-1", "after-2"}) ASSERT_TRUE(Append(log, Line(serial)));

  const std::string text = ReadAll(log);
  const shop::log::LogRead read = shop::log::ReadRecords(text);
  std::vector<std::string> serials;
  for (const ServiceRecord& r : read.records) serials.push_back(r.serial);
  EXPECT_EQ(serials, (std::vector<std::string>{"before", "after-1", "after-2"})) << text;
  EXPECT_EQ(read.skipped, 0u) << "the cut record was taken back:\n" << text;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("{\"time\"", 1), std::string::npos) << "a record after a fragment on its line: " << line;
  }
}

// Writers appending all the time while one writer after another is killed with SIGKILL mid-record: every
// record of the writers that were not killed is read back whole, and no more lines are skipped than there
// were kills. HLX520_KILL_ROUNDS sets the number of kills (bench/log/kill_writers.sh runs many).
TEST_F(LogFileTest, WritersKilledMidRecordCostOnlyTheirOwnLastLine) {
  const char* rounds = std::getenv("HLX520_KILL_ROUNDS");
  const int kills = rounds != nullptr ? std::atoi(rounds) : 12;
  constexpr int kSteady = 2;
  constexpr int kRecords = 60;
  constexpr std::size_t kCause = 500000;  // many pages in one write, so that a kill can land inside it
  const fs::path log = dir_ / "log.jsonl";
  const auto writer = [&](const std::string& name, int count) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; count < 0 || i < count; ++i) ok = Append(log, Line(name + "-" + std::to_string(i), kCause)) && ok;
      ::_exit(ok ? 0 : 1);
    }
    return pid;
  };
  std::vector<pid_t> steady;
  for (int w = 0; w < kSteady; ++w) steady.push_back(writer("steady" + std::to_string(w), kRecords));
  for (int k = 0; k < kills; ++k) {
    const pid_t victim = writer("killed" + std::to_string(k), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + (k * 7) % 23));
    ::kill(victim, SIGKILL);
    ::waitpid(victim, nullptr, 0);
  }
  for (const pid_t pid : steady) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const shop::log::LogRead read = shop::log::ReadRecords(ReadAll(log));
  std::set<std::string> serials;
  for (const ServiceRecord& r : read.records) {
    if (r.serial.rfind("steady", 0) == 0) {
      serials.insert(r.serial);
      EXPECT_EQ(r.cause.size(), kCause) << r.serial;
    }
  }
  EXPECT_EQ(serials.size(), static_cast<std::size_t>(kSteady * kRecords)) << "every steady writer's record";
  EXPECT_LE(read.skipped, static_cast<std::size_t>(kills)) << "at most each killed writer's last line";
  std::printf("%d kills, %zu torn lines skipped, %zu records\n", kills, read.skipped, read.records.size());
}

}  // namespace
