// The service log: records read back as written, a torn last line skipped and counted, the queries and the
// CSV against a small fixture, a log read in blocks, whole lines from writers appending at once, and the
// log command over the fixture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/log/log_file.h"
#include "cli/log/service_log.h"

namespace {

namespace fs = std::filesystem;
using cli::log::Query;
using cli::log::ServiceRecord;

std::string Read(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

ServiceRecord Sample() {
  ServiceRecord r;
  r.time = "2026-12-16T14:05:40Z";
  r.host = "bench-1";
  r.user = "ana";
  r.slot = "/dev/serial/by-id/usb-cable-1";
  r.model = "PZR7190E";
  r.serial = "520000123456";
  r.bootId = "HLX520-BOOT-0100";
  r.versionBefore = "No Data";
  r.imageVersion = "E1.00.00";
  r.imageSha256 = "ab12";
  r.update = "full";
  r.result = "failed";
  r.failureClass = "transfer";
  r.cause = "record 300 refused:\n\"NAK\", twice\t\x01";
  r.exitStatus = 16;
  r.seconds = 12.25;
  r.attempts = 2;
  return r;
}

TEST(ServiceLogTest, ARecordReadsBackAsWritten) {
  for (ServiceRecord r : {Sample(), ServiceRecord{}}) {
    if (r.result.empty()) r.exitStatus.reset();  // a write a signal ended has no exit status
    const std::string line = cli::log::ToLine(r);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line per record: " << line;
    const auto back = cli::log::FromLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(cli::log::ToLine(*back), line);
  }
}

TEST(ServiceLogTest, TornAndForeignLinesAreSkippedAndCounted) {
  const cli::log::LogRead read = cli::log::ReadRecords(Read(HLX520_LOG_FIXTURE));
  ASSERT_EQ(read.records.size(), 4u);
  EXPECT_EQ(read.skipped, 2u) << "the foreign line and the torn last one";
  // A whole last line that lacks only its newline was still cut short: it is not taken.
  const std::string whole = cli::log::ToLine(Sample());
  EXPECT_EQ(cli::log::ReadRecords(whole.substr(0, whole.size() - 1)).records.size(), 0u);
  for (const char* bad : {"{\"time\": \"x\"}", "{\"time\": 1}", "[]", "", "{\"a\": 1,}"}) {
    EXPECT_FALSE(cli::log::FromLine(bad)) << bad;
  }
}

TEST(ServiceLogTest, QueriesOverTheFixture) {
  const std::vector<ServiceRecord> records = cli::log::ReadRecords(Read(HLX520_LOG_FIXTURE)).records;
  struct Case {
    Query query;
    std::vector<std::string> times;
  };
  const Case cases[] = {
      {{"520000123456", "", false}, {"2026-12-14T09:12:03Z", "2026-12-16T08:30:00Z"}},
      {{"", "2026-12-16", true}, {"2026-12-16T09:00:00Z"}},
      {{"", "", true}, {"2026-12-15T10:00:00Z", "2026-12-16T09:00:00Z"}},
      {{"520000123456", "2026-12-15", false}, {"2026-12-16T08:30:00Z"}},
      {{"000000000000", "", false}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> times;
    for (const ServiceRecord& r : records) {
      if (cli::log::Matches(r, c.query)) times.push_back(r.time);
    }
    EXPECT_EQ(times, c.times) << c.query.serial << " " << c.query.since << " " << c.query.failedOnly;
    // The quick reading of the file finds the same records.
    std::vector<std::string> quick;
    for (const ServiceRecord& r : cli::log::ReadMatching(Read(HLX520_LOG_FIXTURE), c.query).records) quick.push_back(r.time);
    EXPECT_EQ(quick, c.times) << c.query.serial << " " << c.query.since << " " << c.query.failedOnly;
  }
}

// The command reads a log in blocks: a line cut by a block's end is read whole once the next block comes, and
// only a last line that never gets its newline is skipped, wherever the cuts fall.
TEST(ServiceLogTest, BlocksCutAnywhereReadAsTheWholeText) {
  const std::string text = Read(HLX520_LOG_FIXTURE);
  const cli::log::LogRead whole = cli::log::ReadRecords(text);
  for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{64}, text.size()}) {
    std::vector<std::string> times;
    cli::log::LogScan scan(Query{}, [&times](const ServiceRecord& r) { times.push_back(r.time); });
    for (std::size_t at = 0; at < text.size(); at += blockSize) scan.Feed(std::string_view(text).substr(at, blockSize));
    scan.End();
    ASSERT_EQ(times.size(), whole.records.size()) << "blocks of " << blockSize;
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], whole.records[i].time) << "blocks of " << blockSize;
    EXPECT_EQ(scan.Skipped(), whole.skipped) << "blocks of " << blockSize;
  }
}

TEST(ServiceLogTest, CsvKeepsEveryFieldWhole) {
  const std::vector<ServiceRecord> records = cli::log::ReadRecords(Read(HLX520_LOG_FIXTURE)).records;
  const std::string csv = cli::log::CsvText({records[0], records[1]});
  std::istringstream lines(csv);
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(header.rfind("time,host,user,station,slot,model,serial,", 0), 0u) << header;
  EXPECT_NE(header.find(",exit_status,seconds,attempts"), std::string::npos) << header;
  EXPECT_EQ(first.rfind("2026-12-14T09:12:03Z,bench-1,ana,,/dev/ttyUSB0,PZR7190E,520000123456,", 0), 0u) << first;
  EXPECT_NE(first.find(",0,81.204,1\r"), std::string::npos) << first;
  // A cause with a comma and quotes is one quoted field.
  EXPECT_NE(second.find(",transfer,\"record 300 refused, \"\"NAK\"\"\",16,12.500,2\r"), std::string::npos) << second;
  const std::string table = cli::log::TableText({records[1]});
  EXPECT_NE(table.find("failed (transfer, exit 16): record 300 refused"), std::string::npos) << table;
}

class ServiceLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hlx520-log-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Writers in separate processes append at once to one file (as two benches on a shared folder would): every
// record arrives whole, none is lost, none is torn.
TEST_F(ServiceLogFileTest, WritersAppendingAtOnceLoseNoRecord) {
  constexpr int kWriters = 4;
  constexpr int kRecords = 250;
  const std::string path = (dir_ / "sub" / "2026-12.jsonl").string();
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ServiceRecord r = Sample();
      r.cause = std::string(3000, 'x');  // longer than a pipe's atomic write, as a long cause may be
      bool ok = true;
      for (int i = 0; i < kRecords; ++i) {
        r.serial = std::to_string(w) + "-" + std::to_string(i);
        std::string error;
        ok = cli::log::AppendRecord(path, cli::log::ToLine(r), error) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const cli::log::LogRead read = cli::log::ReadRecords(Read(path));
  EXPECT_EQ(read.skipped, 0u);
  std::set<std::string> serials;
  for (const ServiceRecord& r : read.records) serials.insert(r.serial);
  EXPECT_EQ(read.records.size(), static_cast<std::size_t>(kWriters * kRecords));
  EXPECT_EQ(serials.size(), static_cast<std::size_t>(kWriters * kRecords));
}

TEST_F(ServiceLogFileTest, TheLogGoesWhereTheOptionsSay) {
  ::setenv("XDG_STATE_HOME", dir_.c_str(), 1);
  ::unsetenv("HLX520_LOG");
  EXPECT_EQ(cli::log::LogPathFor("", false, "2026-12"), (dir_ / "hlx520" / "2026-12.jsonl").string());
  EXPECT_EQ(cli::log::LogPathFor("/srv/shop/log.jsonl", false, "2026-12"), "/srv/shop/log.jsonl");
  EXPECT_EQ(cli::log::LogPathFor(dir_.string(), false, "2026-12"), (dir_ / "2026-12.jsonl").string())
      << "a folder takes one file per month";
  ::setenv("HLX520_LOG", "/srv/shared/hlx.jsonl", 1);
  EXPECT_EQ(cli::log::LogPathFor("", false, "2026-12"), "/srv/shared/hlx.jsonl");
  EXPECT_EQ(cli::log::LogPathFor("/x.jsonl", false, "2026-12"), "/x.jsonl") << "--log before HLX520_LOG";
  EXPECT_EQ(cli::log::LogPathFor("/x.jsonl", true, "2026-12"), "") << "--no-log";
  ::unsetenv("HLX520_LOG");
}

}  // namespace

namespace {

// The program's answer: its standard output, and its standard error in err.
std::string RunFlash(const std::string& args, const fs::path& errFile, int& status) {
  const std::string command = std::string(HLX520_FLASH) + " log " + args + " 2>" + errFile.string();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  status = WEXITSTATUS(::pclose(pipe));
  return out;
}

// hlx520-flash log itself over the fixture: what it prints for each question, and the warning for the lines
// that are not records, which never makes the answer fail.
TEST_F(ServiceLogFileTest, TheCommandAnswersFromTheFixtureAndWarnsOfLinesSkipped) {
  const std::string log = std::string("--log ") + HLX520_LOG_FIXTURE;
  const fs::path err = dir_ / "err";
  int status = -1;
  const std::string serial = RunFlash(log + " --serial 520000123456", err, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::count(serial.begin(), serial.end(), '\n'), 2) << serial;
  EXPECT_EQ(serial.rfind("2026-12-14T09:12:03Z  /dev/ttyUSB0  PZR7190E  520000123456", 0), 0u) << serial;
  // The foreign line cannot hold the serial and is passed over; the torn last line is always told of.
  EXPECT_NE(Read(err).find("fixture.jsonl: 1 line(s) skipped that are not whole records"), std::string::npos) << Read(err);

  const std::string failed = RunFlash(log + " --failed --csv", err, status);
  EXPECT_EQ(status, 0);
  std::istringstream lines(failed);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 3u) << failed;
  EXPECT_EQ(rows[0].rfind("time,host,", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind("2026-12-15T10:00:00Z,", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2].rfind("2026-12-16T09:00:00Z,", 0), 0u) << rows[2];

  RunFlash(log + " --since yesterday", err, status);
  EXPECT_EQ(status, 2) << "a date it cannot read is a usage error";
}

}  // namespace
