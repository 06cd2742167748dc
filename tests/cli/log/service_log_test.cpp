// The service log: records read back as written, a torn last line skipped and counted, the queries and the
// CSV against a small fixture, a log read in blocks, whole lines from writers appending at once, and the
// log command over the fixture.
#include <gtest/gtest.h>
#include <sys/stat.h>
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

#include "shop/log/log_file.h"
#include "shop/log/service_log.h"
#include "tests/cli/log/as_another_user.h"

namespace {

namespace fs = std::filesystem;
using shop::log::Query;
using shop::log::ServiceRecord;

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
  ServiceRecord ordered = Sample();
  ordered.workOrder = "WO-123";
  ordered.slotName = "3";
  for (ServiceRecord r : {Sample(), ServiceRecord{}, ordered}) {
    if (r.result.empty()) r.exitStatus.reset();  // a write a signal ended has no exit status
    const std::string line = shop::log::ToLine(r);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line per record: " << line;
    const auto back = shop::log::FromLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(shop::log::ToLine(*back), line);
  }
}

TEST(ServiceLogTest, TornAndForeignLinesAreSkippedAndCounted) {
  const shop::log::LogRead read = shop::log::ReadRecords(Read(HLX520_LOG_FIXTURE));
  ASSERT_EQ(read.records.size(), 4u);
  EXPECT_EQ(read.skipped, 2u) << "the foreign line and the torn last one";
  // A whole last line that lacks only its newline was still cut short: it is not taken.
  const std::string whole = shop::log::ToLine(Sample());
  EXPECT_EQ(shop::log::ReadRecords(whole.substr(0, whole.size() - 1)).records.size(), 0u);
  for (const char* bad : {"{\"time\": \"x\"}", "{\"time\": 1}", "[]", "", "{\"a\": 1,}"}) {
    EXPECT_FALSE(shop::log::FromLine(bad)) << bad;
  }
}

TEST(ServiceLogTest, QueriesOverTheFixture) {
  const std::vector<ServiceRecord> records = shop::log::ReadRecords(Read(HLX520_LOG_FIXTURE)).records;
  struct Case {
    Query query;
    std::vector<std::string> times;
  };
  const Case cases[] = {
      {{"520000123456", "", false, ""}, {"2026-12-14T09:12:03Z", "2026-12-16T08:30:00Z"}},
      {{"", "2026-12-16", true, ""}, {"2026-12-16T09:00:00Z"}},
      {{"", "", true, ""}, {"2026-12-15T10:00:00Z", "2026-12-16T09:00:00Z"}},
      {{"520000123456", "2026-12-15", false, ""}, {"2026-12-16T08:30:00Z"}},
      {{"000000000000", "", false, ""}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> times;
    for (const ServiceRecord& r : records) {
      if (shop::log::Matches(r, c.query)) times.push_back(r.time);
    }
    EXPECT_EQ(times, c.times) << c.query.serial << " " << c.query.since << " " << c.query.failedOnly;
    // The quick reading of the file finds the same records.
    std::vector<std::string> quick;
    for (const ServiceRecord& r : shop::log::ReadMatching(Read(HLX520_LOG_FIXTURE), c.query).records) quick.push_back(r.time);
    EXPECT_EQ(quick, c.times) << c.query.serial << " " << c.query.since << " " << c.query.failedOnly;
  }
}

// The command reads a log in blocks: a line cut by a block's end is read whole once the next block comes, and
// only a last line that never gets its newline is skipped, wherever the cuts fall.
TEST(ServiceLogTest, BlocksCutAnywhereReadAsTheWholeText) {
  const std::string text = Read(HLX520_LOG_FIXTURE);
  const shop::log::LogRead whole = shop::log::ReadRecords(text);
  for (const std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{64}, text.size()}) {
    std::vector<std::string> times;
    shop::log::LogScan scan(Query{}, [&times](const ServiceRecord& r) { times.push_back(r.time); });
    for (std::size_t at = 0; at < text.size(); at += blockSize) scan.Feed(std::string_view(text).substr(at, blockSize));
    scan.End();
    ASSERT_EQ(times.size(), whole.records.size()) << "blocks of " << blockSize;
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], whole.records[i].time) << "blocks of " << blockSize;
    EXPECT_EQ(scan.Skipped(), whole.skipped) << "blocks of " << blockSize;
  }
}

// A query by serial passes over most lines on one look at where the lines before had their serial: lines of
// other shapes, a fragment glued to a record, a cause that quotes the serial and a line too long are found
// and counted as a reading of every line finds them, wherever the blocks are cut.
TEST(ServiceLogTest, ASerialIsFoundInLinesOfEveryShape) {
  ServiceRecord wanted = Sample();
  ServiceRecord other = Sample();
  other.serial = "520000000002";
  std::string text;
  for (int i = 0; i < 30; ++i) {
    ServiceRecord r = i % 3 == 0 ? wanted : other;
    r.station = std::string(static_cast<std::size_t>(i % 4), 's');  // the serial moves along the line
    if (i % 5 == 0) r.cause = "\"serial\": \"" + wanted.serial + "\", quoted";
    r.seq = static_cast<std::uint64_t>(i + 1);
    text += shop::log::ToLine(r);
    if (i == 10) text += shop::log::ToLine(wanted).substr(0, 50);  // a fragment the next record is glued to
    if (i == 20) text += std::string(shop::log::LogScan::kMaxLineBytes + 5, 'x') + "\n";
  }
  const Query query{wanted.serial, "", false, ""};
  std::size_t expected = 0, lines = 0;
  for (const ServiceRecord& r : shop::log::ReadRecords(text).records) expected += shop::log::Matches(r, query);
  for (const std::size_t blockSize : {std::size_t{7}, std::size_t{4096}, text.size()}) {
    std::size_t found = 0;
    shop::log::LogScan scan(query, [&](const ServiceRecord& r) { found += r.serial == wanted.serial; });
    shop::log::ChainCheck chain(shop::log::ChainCheck::Depth::kSequence);
    scan.Check(&chain);
    for (std::size_t at = 0; at < text.size(); at += blockSize) scan.Feed(std::string_view(text).substr(at, blockSize));
    scan.End();
    EXPECT_EQ(found, expected) << "blocks of " << blockSize;
    EXPECT_EQ(scan.Skipped(), 1u) << "the fragment, in blocks of " << blockSize;
    EXPECT_EQ(scan.TooLong(), 1u) << "blocks of " << blockSize;
    EXPECT_TRUE(chain.Findings().empty()) << chain.Findings()[0].what;
    lines = chain.Chained();
  }
  EXPECT_EQ(expected, 10u);
  EXPECT_EQ(lines, 30u);
}

TEST(ServiceLogTest, CsvKeepsEveryFieldWhole) {
  const std::vector<ServiceRecord> records = shop::log::ReadRecords(Read(HLX520_LOG_FIXTURE)).records;
  const std::string csv = shop::log::CsvText({records[0], records[1]});
  std::istringstream lines(csv);
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(header.rfind("time,host,user,station,slot,model,serial,", 0), 0u) << header;
  EXPECT_NE(header.find(",exit_status,seconds,attempts"), std::string::npos) << header;
  EXPECT_EQ(first.rfind("2026-12-14T09:12:03Z,bench-1,ana,,/dev/ttyUSB0,PZR7190E,520000123456,", 0), 0u) << first;
  EXPECT_NE(first.find(",0,81.204,1,,\r"), std::string::npos) << first;
  // A cause with a comma and quotes is one quoted field.
  EXPECT_NE(second.find(",transfer,\"record 300 refused, \"\"NAK\"\"\",16,12.500,2,,\r"), std::string::npos) << second;
  const std::string table = shop::log::TableText({records[1]});
  EXPECT_NE(table.find("failed (transfer, exit 16): record 300 refused"), std::string::npos) << table;
  // The fields later versions added come last, after those scripts already read by position.
  EXPECT_NE(header.find(",attempts,work_order,slot_name\r"), std::string::npos) << header;
  ServiceRecord ordered = records[0];
  ordered.workOrder = "WO-123";
  ordered.slotName = "3";
  EXPECT_NE(shop::log::CsvText({ordered}).find(",0,81.204,1,WO-123,3\r\n"), std::string::npos);
}

// A writer killed mid-line (by an older version, or on a file system that lost the newline) leaves a
// fragment the next record was appended to: the fragment is skipped, the record is read.
TEST(ServiceLogTest, AFragmentNeverTakesTheNextRecordWithIt) {
  ServiceRecord next = Sample();
  next.serial = "520000000002";
  const std::string whole = shop::log::ToLine(Sample());
  for (const std::size_t cut : {std::size_t{1}, std::size_t{12}, whole.size() / 2, whole.size() - 2}) {
    const std::string text = whole + whole.substr(0, cut) + shop::log::ToLine(next) + whole;
    const shop::log::LogRead read = shop::log::ReadRecords(text);
    ASSERT_EQ(read.records.size(), 3u) << "cut at " << cut;
    EXPECT_EQ(read.records[1].serial, "520000000002") << "cut at " << cut;
    EXPECT_EQ(read.skipped, 1u) << "cut at " << cut;
  }
}

// A line longer than any record (a file with no newline, a device's endless bytes) is passed over as it
// comes, never kept whole, and counted; the records after it are read.
TEST(ServiceLogTest, ALineTooLongIsCountedAndPassedOver) {
  const std::size_t limit = shop::log::LogScan::kMaxLineBytes;
  const std::string record = shop::log::ToLine(Sample());
  for (const std::size_t blockSize : {std::size_t{4096}, limit + 10}) {
    std::vector<std::string> serials;
    shop::log::LogScan scan(Query{}, [&serials](const ServiceRecord& r) { serials.push_back(r.serial); });
    const std::string text = record + std::string(3 * limit, 'x') + "\n" + record + std::string(limit + 1, 'y');
    for (std::size_t at = 0; at < text.size(); at += blockSize) scan.Feed(std::string_view(text).substr(at, blockSize));
    scan.End();
    EXPECT_EQ(serials.size(), 2u) << "blocks of " << blockSize;
    EXPECT_EQ(scan.TooLong(), 2u) << "blocks of " << blockSize;
    EXPECT_EQ(scan.Skipped(), 0u) << "blocks of " << blockSize;
  }
}

// Empty fields show as "-", and every other field as it is: nothing of a string that is gone.
TEST(ServiceLogTest, TheTableShowsEveryFieldOrADash) {
  ServiceRecord r = Sample();
  r.model.clear();
  r.serial = "serial-of-a-long-label-text-0001";
  r.versionBefore = "version-before-longer-than-short";
  r.versionAfter.clear();
  r.cause = "record 300 refused";
  std::string line;
  shop::log::AppendTableLine(line, r);
  EXPECT_EQ(line, "2026-12-16T14:05:40Z  /dev/serial/by-id/usb-cable-1  -  serial-of-a-long-label-text-0001  "
                  "version-before-longer-than-short -> -  image E1.00.00 ab12  full  failed (transfer, exit 16): "
                  "record 300 refused\n");
}

// A cell a spreadsheet would run as a formula stays text in the CSV; the table and the log keep the bytes.
TEST(ServiceLogTest, CsvCellsThatLookLikeFormulasStayText) {
  struct Case {
    std::string serial;
    std::string cell;
  };
  const Case cases[] = {
      {"=2+5+cmd|'/C", "\"'=2+5+cmd|'/C\""}, {"+1", "\"'+1\""},   {"-1", "\"'-1\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},         {"\tx", "\"'\tx\""}, {"\rx", "\"'\rx\""},
      {"=a,\"b\"", "\"'=a,\"\"b\"\"\""},    {"52-0001", "52-0001"}, {"", ""},
  };
  for (const Case& c : cases) {
    ServiceRecord r = Sample();
    r.serial = c.serial;
    std::string csv;
    shop::log::AppendCsvLine(csv, r);
    EXPECT_NE(csv.find(",PZR7190E," + c.cell + ",HLX520-BOOT-0100,"), std::string::npos) << csv;
    std::string table;
    shop::log::AppendTableLine(table, r);
    if (!c.serial.empty() && c.serial.find_first_of("\t\r") == std::string::npos) {
      EXPECT_NE(table.find("  " + c.serial + "  "), std::string::npos) << table;
    }
    EXPECT_EQ(shop::log::FromLine(shop::log::ToLine(r).substr(0, shop::log::ToLine(r).size() - 1))->serial, c.serial);
  }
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
        ok = shop::log::AppendRecord(path, shop::log::ToLine(r), error) && ok;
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
  const shop::log::LogRead read = shop::log::ReadRecords(Read(path));
  EXPECT_EQ(read.skipped, 0u);
  std::set<std::string> serials;
  for (const ServiceRecord& r : read.records) serials.insert(r.serial);
  EXPECT_EQ(read.records.size(), static_cast<std::size_t>(kWriters * kRecords));
  EXPECT_EQ(serials.size(), static_cast<std::size_t>(kWriters * kRecords));
}

TEST_F(ServiceLogFileTest, TheLogGoesWhereTheOptionsSay) {
  ::setenv("XDG_STATE_HOME", dir_.c_str(), 1);
  ::unsetenv("HLX520_LOG");
  const std::string own = shop::log::HostName() + "." + shop::log::UserName() + ".jsonl";
  EXPECT_EQ(shop::log::LogPathFor("", false, "2026-12"), (dir_ / "hlx520" / "2026-12" / own).string());
  EXPECT_EQ(shop::log::LogPathFor("/srv/shop/log.jsonl", false, "2026-12"), "/srv/shop/log.jsonl");
  EXPECT_EQ(shop::log::LogPathFor(dir_.string(), false, "2026-12"), (dir_ / "2026-12" / own).string())
      << "a folder takes one file per month and writer";
  // A name that would leave the month's folder, or hide in it, stays a plain file name.
  EXPECT_EQ(shop::log::WriterFile("/srv/log", "2026-12", "../bench 1", "ana/x"), "/srv/log/2026-12/_._bench_1.ana_x.jsonl");
  EXPECT_EQ(shop::log::WriterFile("/srv/log", "2026-12", "", ".."), "/srv/log/2026-12/unknown._..jsonl");
  ::setenv("HLX520_LOG", "/srv/shared/hlx.jsonl", 1);
  EXPECT_EQ(shop::log::LogPathFor("", false, "2026-12"), "/srv/shared/hlx.jsonl");
  EXPECT_EQ(shop::log::LogPathFor("/x.jsonl", false, "2026-12"), "/x.jsonl") << "--log before HLX520_LOG";
  EXPECT_EQ(shop::log::LogPathFor("/x.jsonl", true, "2026-12"), "") << "--no-log";
  ::unsetenv("HLX520_LOG");
}

}  // namespace

namespace {

// The program's answer: its standard output, and its standard error in err.
// A run that does not end within a minute (a FIFO that blocks its reader) is stopped, with status 124.
std::string RunFlash(const std::string& args, const fs::path& errFile, int& status, const std::string& env = "") {
  const std::string command = env + " timeout 60 " + std::string(HLX520_FLASH) + " log " + args + " 2>" + errFile.string();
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
  // Two users wrote the radio, so the table names each record's user and station after the time.
  EXPECT_EQ(serial.rfind("2026-12-14T09:12:03Z  ana  -  /dev/ttyUSB0  PZR7190E  520000123456", 0), 0u) << serial;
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

// The statuses a script tells the answers by: a date that does not exist is a usage error, a log that is
// not there or cannot be read has a status of its own, and no record matching is 1, as grep has it.
TEST_F(ServiceLogFileTest, EachAnswerHasItsStatus) {
  const std::string log = std::string("--log ") + HLX520_LOG_FIXTURE;
  const fs::path err = dir_ / "err";
  ASSERT_EQ(::mkfifo((dir_ / "fifo.jsonl").c_str(), 0600), 0);
  struct Case {
    std::string args;
    std::string env;
    int status;
    std::string message;
  };
  const std::string missing = (dir_ / "missing.jsonl").string();
  const std::string fifo = (dir_ / "fifo.jsonl").string();
  const std::string dateError = "hlx520-flash: --since takes a date that exists as YYYY-MM-DD, a UTC time after it, or today\n";
  const Case cases[] = {
      {log + " --since 2026-13-45", "", 2, dateError},
      {log + " --since 2026-02-30", "", 2, dateError},
      {log + " --since 2026-12-16T25", "", 2, dateError},
      {log + " --since 2024-02-29", "", 0, ""},
      {log + " --since 2026-12-16T08:30Z --serial 520000123456", "", 0, ""},
      {log + " --serial nosuch", "", 1, ""},
      {log + " --serial nosuch --csv", "", 1, ""},
      {"--log " + missing, "", 21, "hlx520-flash: the service log " + missing + " does not exist\n"},
      {"--log " + fifo, "", 21, "hlx520-flash: the service log " + fifo + " cannot be read: not a regular file\n"},
      {"", "HLX520_LOG=" + fifo, 21, "hlx520-flash: the service log " + fifo + " cannot be read: not a regular file\n"},
      {"--log /dev/zero", "", 21, "hlx520-flash: the service log /dev/zero cannot be read: not a regular file\n"},
      {"--log " + (dir_ / "none").string() + "/", "", 21, ""},
  };
  for (const Case& c : cases) {
    int status = -1;
    RunFlash(c.args, err, status, c.env);
    EXPECT_EQ(status, c.status) << c.env << " " << c.args << "\n" << Read(err);
    if (!c.message.empty()) {
      EXPECT_EQ(Read(err), c.message) << c.env << " " << c.args;
    }
  }
}

// A folder others write in: a FIFO or a link to /dev/zero planted there under a month's name is passed over
// with a warning, and the months that are files are answered.
TEST_F(ServiceLogFileTest, APlantedFifoOrDeviceInAFolderIsPassedOver) {
  if (const std::string why = test_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = test_support::SharedFolder(dir_, "shared");
  fs::copy_file(HLX520_LOG_FIXTURE, shared / "2026-12.jsonl");
  ASSERT_TRUE(test_support::AsAnotherUser([&] {
    std::error_code ec;
    fs::create_symlink("/dev/zero", shared / "2026-10.jsonl", ec);
    return !ec && ::mkfifo((shared / "2026-11.jsonl").c_str(), 0666) == 0;
  }));
  const fs::path err = dir_ / "err";
  int status = -1;
  const std::string out = RunFlash("--log " + shared.string() + " --serial 520000123456", err, status);
  EXPECT_EQ(status, 0) << Read(err);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  const std::string warnings = Read(err);
  EXPECT_NE(warnings.find("2026-10.jsonl: not read: a symbolic link"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("2026-11.jsonl: not read: not a regular file"), std::string::npos) << warnings;
}

// A log whose last line never ends is read in bounded memory (bench/log/long_line.sh shows it for 2 GiB) and
// the line is said to be too long; the records before it are answered.
TEST_F(ServiceLogFileTest, ALineWithoutEndIsSaidToBeTooLong) {
  const fs::path log = dir_ / "long.jsonl";
  fs::copy_file(HLX520_LOG_FIXTURE, log);
  std::ofstream(log, std::ios::app | std::ios::binary) << "\n" << std::string(3 << 20, 'x');
  const fs::path err = dir_ / "err";
  int status = -1;
  RunFlash("--log " + log.string(), err, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(Read(err).find("long.jsonl: 1 line(s) skipped that are too long (over 1 MiB) for a record"),
            std::string::npos)
      << Read(err);
}

}  // namespace
