// The service log of a shop's many writers: each writer's own file in a shared folder, what a member of the
// shop's group can and cannot do to another member's records, what log and log --verify say of a record
// changed, removed or inserted, writers on two hosts appending at once, and a batch killed after its first
// radio was written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shop/log/log_file.h"
#include "shop/log/log_options.h"
#include "shop/log/service_log.h"
#include "testing/sim/sim_process.h"
#include "tests/cli/log/as_another_user.h"
#include "tests/support/spawn_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using shop::log::ServiceRecord;
using test_support::ReadAll;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// hlx520-flash with these arguments, to its end (a minute at most).
Ran Flash(const fs::path& dir, std::vector<std::string> args) {
  const fs::path out = dir / "out", err = dir / "err";
  const pid_t pid = test_support::SpawnProgram(HLX520_FLASH, std::move(args), out.string(), err.string());
  Ran run;
  int status = 0;
  for (int waited = 0; pid > 0 && waited < 240000; waited += 10) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

ServiceRecord Record(const std::string& serial) {
  ServiceRecord r;
  r.slot = "/dev/ttyUSB0";
  r.model = "PZR7190E";
  r.serial = serial;
  r.imageVersion = "E1.00.00";
  r.result = "written";
  r.exitStatus = 0;
  return r;
}

bool Keep(const fs::path& folder, const std::string& serial) {
  std::string warning;
  return shop::log::AppendToLog({folder.string(), false, ""}, Record(serial), warning);
}

// Every file of a log folder's months.
std::vector<fs::path> FilesOf(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class LogWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    ::unsetenv("HLX520_LOG");
  }
  test_support::TempDir temp_{"hlx520-log-writers"};
  const fs::path& dir_ = temp_.Path();
};

// A writer's own file changed by hand: --verify names the file and line of each change, removal and
// insertion, and a plain log warns once of a gap in the seqs, its records counted true.
TEST_F(LogWritersTest, VerifyNamesEachRecordChangedRemovedOrInserted) {
  using Text = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<void(Text&)> edit;
    std::string found;  // what --verify says after "FILE:"; empty when nothing
    std::size_t records;
    std::string warning;  // what a plain log says besides the records, after "FILE"
  };
  const auto serial = [](int n) { return "52000000000" + std::to_string(n); };
  ServiceRecord old = Record("520000000077");
  old.time = "2026-12-16T14:05:40Z";
  const std::string oldLine = shop::log::ToLine(old).substr(0, shop::log::ToLine(old).size() - 1);
  const std::string gap = "; records may have been removed or inserted (log --verify names every one)";
  const Case cases[] = {
      {"untouched", [](Text&) {}, "", 5, ""},
      {"a serial changed",
       [&](Text& t) { t[1].replace(t[1].find(serial(2)), 12, "520000000099"); },
       "2: changed: the next record's prev is not its digest", 5, ""},
      {"the first record's prev changed",
       [](Text& t) { t[0].replace(t[0].rfind("\"\"}"), 3, "\"" + std::string(64, '0') + "\"}"); },
       "1: changed: its prev names no line before it", 5, ""},
      {"a record removed", [](Text& t) { t.erase(t.begin() + 2); }, "3: 1 record(s) removed before it (seq 3)", 4,
       ":3: 1 record(s) removed before it (seq 3)" + gap},
      {"the first record removed", [](Text& t) { t.erase(t.begin()); }, "1: 1 record(s) removed before it (seq 1)", 4,
       ":1: 1 record(s) removed before it (seq 1)" + gap},
      {"a copy of a record inserted with another serial",
       [&](Text& t) {
         std::string forged = t[1];
         forged.replace(forged.find(serial(2)), 12, "520000000099");
         t.insert(t.begin() + 2, forged);
       },
       "3: inserted: seq 2 after seq 2", 6, ":3: inserted: seq 2 after seq 2" + gap},
      {"a record without seq inserted", [&](Text& t) { t.insert(t.begin() + 4, oldLine); },
       "5: inserted: a record without seq among records with one", 6, ""},
      {"cut from the middle of record 2 to the middle of record 4",
       [](Text& t) {
         t[1] = t[1].substr(0, t[1].size() / 3) + t[3].substr(2 * t[3].size() / 3);
         t.erase(t.begin() + 2, t.begin() + 4);
       },
       "3: 3 record(s) removed before it (seq 2 to 4)", 2,
       ": 1 line(s) skipped that are not whole records\nhlx520-flash: warning: FILE:3: 3 record(s) removed before it (seq 2 to 4)" + gap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / "log";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int n = 1; n <= 5; ++n) ASSERT_TRUE(Keep(folder, serial(n)));
    const std::vector<fs::path> files = FilesOf(folder);
    ASSERT_EQ(files.size(), 1u);
    const std::string file = files[0].string();
    Text text;
    std::istringstream lines(ReadAll(file));
    for (std::string line; std::getline(lines, line);) text.push_back(line);
    c.edit(text);
    std::ofstream rewritten(file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : text) rewritten << line << '\n';
    rewritten.close();

    const Ran verify = Flash(dir_, {"log", "--verify", "--log", folder.string()});
    const std::string summary = std::to_string(c.records) + " record(s) in 1 file(s): ";
    if (c.found.empty()) {
      EXPECT_EQ(verify.status, 0);
      EXPECT_EQ(verify.out, summary + "no record changed, removed or inserted\n");
    } else {
      EXPECT_EQ(verify.status, 22);
      EXPECT_EQ(verify.out, file + ":" + c.found + "\n" + summary + "1 place(s) changed, removed or inserted\n");
    }
    const Ran plain = Flash(dir_, {"log", "--log", folder.string()});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(Lines(plain.out), c.records) << plain.out;
    std::string warning = c.warning;
    for (std::size_t at; (at = warning.find("FILE")) != std::string::npos;) warning.replace(at, 4, file);
    EXPECT_EQ(plain.err, warning.empty() ? "" : "hlx520-flash: warning: " + file + warning + "\n");
  }
}

// A writer killed mid-record leaves a torn line; the next record follows it on a line of its own, chained to
// it, so that --verify finds nothing changed and only the torn line is said to be skipped.
TEST_F(LogWritersTest, ATornLineAKilledWriterLeftIsNoEdit) {
  const fs::path folder = dir_ / "log";
  fs::create_directories(folder);
  for (const char* s : {"1", "2"}) ASSERT_TRUE(Keep(folder, s));
  const fs::path file = FilesOf(folder).at(0);
  std::ofstream(file, std::ios::app | std::ios::binary) << shop::log::ToLine(Record("killed")).substr(0, 60);
  for (const char* s : {"3", "4"}) ASSERT_TRUE(Keep(folder, s));
  const Ran verify = Flash(dir_, {"log", "--verify", "--log", folder.string()});
  EXPECT_EQ(verify.status, 0) << verify.out;
  EXPECT_EQ(verify.out, "4 record(s) in 1 file(s): no record changed, removed or inserted\n");
  EXPECT_EQ(verify.err, "hlx520-flash: warning: " + file.string() + ": 1 line(s) skipped that are not whole records\n");
  std::vector<std::uint64_t> seqs;
  for (const ServiceRecord& r : shop::log::ReadRecords(ReadAll(file)).records) seqs.push_back(r.seq.value_or(0));
  EXPECT_EQ(seqs, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

// Files in the layout of earlier versions (<YYYY-MM>.jsonl, lines without seq) are read beside the writers'
// own files, each month's records in time order; --verify checks none of the older lines; --work-order
// keeps only its records.
TEST_F(LogWritersTest, EarlierFilesAreReadAndMergedInTimeOrder) {
  const fs::path folder = dir_ / "log";
  fs::create_directories(folder);
  ServiceRecord early = Record("520000000001");
  early.time = "2000-01-02T00:00:00Z";
  early.workOrder = "WO-1";
  std::ofstream(folder / (shop::log::UtcMonth() + ".jsonl"), std::ios::binary) << shop::log::ToLine(early);
  ServiceRecord older = Record("520000000000");
  older.time = "1999-12-31T23:59:59Z";
  std::ofstream(folder / "1999-12.jsonl", std::ios::binary) << shop::log::ToLine(older);
  std::string warning;
  ServiceRecord now = Record("520000000002");
  ASSERT_TRUE(shop::log::AppendToLog({folder.string(), false, "WO-1"}, now, warning)) << warning;
  const Ran plain = Flash(dir_, {"log", "--log", folder.string()});
  EXPECT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(Lines(plain.out), 3u) << plain.out;
  EXPECT_LT(plain.out.find("520000000000"), plain.out.find("520000000001")) << plain.out;
  EXPECT_LT(plain.out.find("520000000001"), plain.out.find("520000000002")) << plain.out;
  const Ran verify = Flash(dir_, {"log", "--verify", "--log", folder.string()});
  EXPECT_EQ(verify.status, 0);
  EXPECT_EQ(verify.out, "3 record(s) in 3 file(s): no record changed, removed or inserted; 2 older record(s) without seq not checked\n");
  const Ran workOrder = Flash(dir_, {"log", "--work-order", "WO-1", "--log", folder.string()});
  EXPECT_EQ(workOrder.status, 0);
  EXPECT_EQ(Lines(workOrder.out), 2u) << workOrder.out;
  EXPECT_EQ(workOrder.out.find("520000000000"), std::string::npos) << workOrder.out;
  EXPECT_EQ(Flash(dir_, {"log", "--verify", "--serial", "1", "--log", folder.string()}).status, 2);
}

// A simulated radio that waits for writes until the object goes; its terminal in pty.
struct Radio {
  explicit Radio(std::vector<std::string> args = {}) { pty = sim.StartForTerminal(HLX520_RADIO_SIM, std::move(args)); }
  radio_sim::SimProcess sim;
  std::string pty;
};

// Two members of the shop's group, root and nobody, in one set-gid and sticky folder as the README makes it.
// nobody keeps a record of its own, then plants something under root's name: root's write goes on and ends
// as the Write did, the warning names what was planted, and log and log --verify read every record once.
TEST_F(LogWritersTest, WhatAMemberPlantsUnderAnothersNameCostsOnlyThatRecord) {
  if (const std::string why = test_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  Radio radio;
  ASSERT_FALSE(radio.pty.empty());
  ::chmod(dir_.c_str(), 0711);
  const std::string host = shop::log::HostName();
  struct Case {
    const char* name;
    std::function<bool(const fs::path& rootFile, const fs::path& nobodyFile)> plant;  // as nobody
    std::string cause;    // of root's warning; empty: root's record is kept
    std::string readAs;   // what log says of root's name; empty: nothing
    std::size_t records;  // read by log
    std::size_t files;    // read by log --verify
  };
  const Case cases[] = {
      {"a symbolic link", [](const fs::path& r, const fs::path& n) { return ::symlink(n.c_str(), r.c_str()) == 0; },
       "a symbolic link", "not read: a symbolic link", 1, 1},
      {"a FIFO", [](const fs::path& r, const fs::path&) { return ::mkfifo(r.c_str(), 0666) == 0; },
       "not a regular file (a FIFO)", "not read: not a regular file", 1, 1},
      {"a hard link", [](const fs::path& r, const fs::path& n) { return ::link(n.c_str(), r.c_str()) == 0; },
       "it has another name (a hard link)", "not read: another name of NOBODY (a hard link)", 1, 1},
      {"a file made beforehand, open to all",
       [](const fs::path& r, const fs::path&) {
         const int fd = ::open(r.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
         return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0;
       },
       "another user's file (uid 65534) under this writer's name", "", 1, 2},
      {"a sparse file of 1 TiB",
       [](const fs::path& r, const fs::path&) { return ::truncate(r.c_str(), 0) != 0 && ::close(::open(r.c_str(), O_CREAT | O_WRONLY, 0644)) == 0 && ::truncate(r.c_str(), off_t{1} << 40) == 0; },
       "another user's file (uid 65534) under this writer's name", "not read: 1099511627776 bytes, more than any writer's month of records (a sparse file?)", 1, 1},
      {"nothing: root's record is kept, and nobody cannot rewrite it", [](const fs::path&, const fs::path&) { return true; }, "", "",
       2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shared = dir_ / "shop";
    fs::remove_all(shared);
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, test_support::kStrangerId), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 03770), 0);
    const std::string month = shop::log::UtcMonth();
    const fs::path rootFile = shop::log::WriterFile(shared.string(), month, host, "root");
    const fs::path nobodyFile = shop::log::WriterFile(shared.string(), month, host, "nobody");
    ASSERT_TRUE(test_support::AsAnotherUser([&] { return Keep(shared, "520000000001") && c.plant(rootFile, nobodyFile); }));

    const Ran write = Flash(dir_, {"write", "-p", radio.pty, "-y", "--log", shared.string()});
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_NE(write.err.find("Writing completed."), std::string::npos) << write.err;
    const std::string warning = "hlx520-flash: warning: cannot open the service log " + rootFile.string() + ": " + c.cause + "\n";
    if (c.cause.empty()) {
      EXPECT_EQ(write.err.find("warning"), std::string::npos) << write.err;
      struct stat st {};
      ASSERT_EQ(::stat(rootFile.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
      EXPECT_EQ(st.st_gid, test_support::kStrangerId) << "the folder's group";
      EXPECT_TRUE(test_support::AsAnotherUser([&] {
        return ::open(rootFile.c_str(), O_WRONLY | O_APPEND) < 0 && errno == EACCES && ::open(rootFile.c_str(), O_RDONLY) >= 0;
      })) << "the group reads root's file and cannot write it";
      // The month's folder nobody made first has the shop folder's mode, so that root could add its file.
      ASSERT_EQ(::stat(rootFile.parent_path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 03770u);
      EXPECT_EQ(st.st_gid, test_support::kStrangerId);
    } else {
      EXPECT_NE(write.err.find(warning), std::string::npos) << write.err;
    }
    const Ran log = Flash(dir_, {"log", "--log", shared.string()});
    EXPECT_EQ(log.status, 0) << log.err;
    EXPECT_EQ(Lines(log.out), c.records) << log.out;
    std::string readAs = c.readAs;
    if (const std::size_t at = readAs.find("NOBODY"); at != std::string::npos) readAs.replace(at, 6, nobodyFile.string());
    EXPECT_EQ(log.err, readAs.empty() ? "" : "hlx520-flash: warning: " + rootFile.string() + ": " + readAs + "\n");
    const Ran verify = Flash(dir_, {"log", "--verify", "--log", shared.string()});
    EXPECT_EQ(verify.status, 0) << verify.out;
    EXPECT_EQ(verify.out, std::to_string(c.records) + " record(s) in " + std::to_string(c.files) +
                              " file(s): no record changed, removed or inserted\n");
  }
}

// Two writers on two hosts (a UTS namespace each) appending at once to one folder: each to its own file,
// every record read exactly once, in time order, and every chain whole.
TEST_F(LogWritersTest, TwoHostsAppendingAtOnceAreReadOnceInTimeOrder) {
  if (::geteuid() != 0) GTEST_SKIP() << "a host name of its own needs root, for a UTS namespace";
  const fs::path folder = dir_ / "shop";
  fs::create_directory(folder);
  constexpr int kRecords = 150;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> writers;
  for (const std::string host : {"bench-a", "bench-b"}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      char byte;
      const bool own = ::unshare(CLONE_NEWUTS) == 0 && ::sethostname(host.data(), host.size()) == 0;
      ::close(go[1]);
      bool ok = own && ::read(go[0], &byte, 1) == 0;
      for (int i = 0; ok && i < kRecords; ++i) {
        ok = Keep(folder, host + "-" + std::to_string(i));
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(400));  // records over seconds
      }
      ::_exit(ok ? 0 : 1);
    }
    writers.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);  // both start at once
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer could not take its own host name";
  }
  const std::vector<fs::path> files = FilesOf(folder);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename(), "bench-a.root.jsonl");
  EXPECT_EQ(files[1].filename(), "bench-b.root.jsonl");
  const Ran csv = Flash(dir_, {"log", "--csv", "--log", folder.string()});
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  std::istringstream rows(csv.out);
  std::string row;
  std::getline(rows, row);  // the header
  std::map<std::string, int> seen;
  std::string lastTime;
  std::size_t count = 0;
  for (; std::getline(rows, row); ++count) {
    const std::string time = row.substr(0, row.find(','));
    EXPECT_LE(lastTime, time) << "out of time order at " << row;
    lastTime = time;
    const std::size_t serialAt = row.find(",PZR7190E,") + 10;
    ++seen[row.substr(serialAt, row.find(',', serialAt) - serialAt)];
  }
  EXPECT_EQ(count, 2u * kRecords);
  EXPECT_EQ(seen.size(), 2u * kRecords);
  for (const auto& [serial, times] : seen) EXPECT_EQ(times, 1) << serial;
  const Ran verify = Flash(dir_, {"log", "--verify", "--log", folder.string()});
  EXPECT_EQ(verify.status, 0) << verify.out;
  EXPECT_EQ(verify.out, "300 record(s) in 2 file(s): no record changed, removed or inserted\n");
}

// A batch killed with SIGKILL after its first radio was written, while the other is still being written:
// the written radio's record is in the log, with the time it ended.
TEST_F(LogWritersTest, ABatchKilledAfterItsFirstRadioKeepsThatRadiosRecord) {
  Radio quick({"--serial", "520000000011"});
  Radio paced({"--pace", "--serial", "520000000022"});
  ASSERT_FALSE(quick.pty.empty());
  ASSERT_FALSE(paced.pty.empty());
  const fs::path folder = dir_ / "shop";
  fs::create_directory(folder);
  const pid_t batch = test_support::SpawnProgram(HLX520_FLASH, {"write", "-y", "-p", quick.pty, "-p", paced.pty, "--log", folder.string()},
                                                 (dir_ / "batch.out").string(), (dir_ / "batch.err").string());
  ASSERT_GT(batch, 0);
  bool recorded = false;
  for (int waited = 0; !recorded && waited < 240000; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    recorded = fs::exists(folder) && !FilesOf(folder).empty() && !ReadAll(FilesOf(folder)[0]).empty();
  }
  const bool stillRunning = ::waitpid(batch, nullptr, WNOHANG) == 0;
  ::kill(batch, SIGKILL);
  ::waitpid(batch, nullptr, 0);
  ASSERT_TRUE(recorded) << ReadAll(dir_ / "batch.err");
  if (!stillRunning) GTEST_SKIP() << "the paced radio was written before the first record was seen";
  const Ran log = Flash(dir_, {"log", "--log", folder.string()});
  EXPECT_EQ(log.status, 0) << log.err;
  ASSERT_EQ(Lines(log.out), 1u) << log.out;
  EXPECT_NE(log.out.find("520000000011"), std::string::npos) << log.out;
  EXPECT_NE(log.out.find("written"), std::string::npos) << log.out;
}

}  // namespace
