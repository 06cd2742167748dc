// hlx520-flash log over a small log of two users at three stations: --failed lists the radios whose latest
// record is not written, --user, --station and --slot choose records, and the table names the user and the
// station only when the records it shows come from more than one of either.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shop/log/service_log.h"

namespace {

namespace fs = std::filesystem;
using shop::log::ServiceRecord;

// Builds one record whose failure class and exit status follow from the result, so a row can't
// contradict itself: "written" gives no class and 0, "failed" gives "transfer" and 16, and any
// other result is its own class with 17.
ServiceRecord Record(const std::string& time, const std::string& user, const std::string& station,
                     const std::string& slot, const std::string& serial, const std::string& result) {
  ServiceRecord r;
  r.time = time;
  // An empty station still needs a host, so it falls back to bench-1; otherwise host and station
  // are equal, which is why the CSV test expects bench-2 on both sides of the user.
  r.host = station.empty() ? "bench-1" : station;
  r.user = user;
  r.station = station;
  r.slot = slot;
  r.model = "PZR7190E";
  r.serial = serial;
  r.imageVersion = "E1.00.00";
  r.imageSha256 = "ab12";
  r.result = result;
  r.failureClass = result == "written" ? "" : result == "failed" ? "transfer" : result;
  r.exitStatus = result == "written" ? 0 : result == "failed" ? 16 : 17;
  return r;
}

// Each test gets a folder and a log of its own, written before the test body runs and removed
// after it, so no test sees another's records.
class LogQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/hlx520-log-query-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // Must be set before Log() is called, which builds its path from it.
    dir_ = pattern;
    std::ofstream log(Log(), std::ios::binary);
    // Records are written in this order, oldest first, and the expected tables below list them in
    // the same order.
    for (const ServiceRecord& r : {
             Record("2026-12-14T09:00:00Z", "ana", "", "/dev/ttyUSB0", "520000000001", "failed"),
             Record("2026-12-14T09:10:00Z", "ana", "", "/dev/ttyUSB0", "520000000001", "written"),
             Record("2026-12-15T10:00:00Z", "bo", "bench-2", "usb:A10K7XQ2", "520000000002", "written"),
             Record("2026-12-15T10:20:00Z", "bo", "bench-2", "usb:A10K7XQ2", "520000000002", "failed"),
             Record("2026-12-16T11:00:00Z", "ana", "bench-3", "/dev/ttyUSB1", "520000000003", "cancelled"),
             // Written again at another slot: its latest record there says it is written.
             Record("2026-12-16T11:30:00Z", "ana", "bench-3", "/dev/ttyUSB1", "520000000004", "failed"),
             Record("2026-12-16T11:40:00Z", "ana", "bench-3", "/dev/ttyUSB2", "520000000004", "written"),
         }) {
      // ToLine ends the line with its own newline, so none is added here. The stream is closed
      // when SetUp returns, so the whole log is on disk before Run starts the program.
      log << shop::log::ToLine(r);
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Log() const { return (dir_ / "service.jsonl").string(); }

  // The lines hlx520-flash log prints with these options, and its status.
  std::vector<std::string> Run(const std::string& args, int& status) {
    // The shell splits args into separate options, so a value with spaces would need quoting.
    // Standard error is dropped, so a warning is never counted as a table line.
    const std::string command = std::string(HLX520_FLASH) + " log --log " + Log() + " " + args + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // Reads until the program closes its output; draining the pipe first keeps pclose from cutting
    // off a program that is still writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // pclose returns a wait status, not the exit code, so the code has to be extracted from it.
    status = WEXITSTATUS(::pclose(pipe));
    std::vector<std::string> lines;
    std::istringstream text(out);
    // The final newline adds no empty line, and empty output gives an empty vector, which is what
    // a query without matches is compared with.
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir_;
};

TEST_F(LogQueryTest, EachQueryShowsItsRecordsWithTheirWriterWhenThereAreSeveral) {
  struct Case {
    std::string args;
    std::vector<std::string> starts;  // how each line shown begins
  };
  // Radio 4 shows that the latest record is found before the slot is applied: its last record at
  // /dev/ttyUSB1 failed, yet "--failed --slot /dev/ttyUSB1" leaves it out because it was written
  // later at /dev/ttyUSB2. For the columns, one differing value brings in both: "--user ana
  // --since 2026-12-14T09:05" has a single user, but an empty station and bench-3, so user and
  // station both appear.
  const Case cases[] = {
      {"", {"2026-12-14T09:00:00Z  ana  -  /dev/ttyUSB0  PZR7190E  520000000001",
            "2026-12-14T09:10:00Z  ana  -  /dev/ttyUSB0  PZR7190E  520000000001",
            "2026-12-15T10:00:00Z  bo  bench-2  usb:A10K7XQ2  PZR7190E  520000000002",
            "2026-12-15T10:20:00Z  bo  bench-2  usb:A10K7XQ2  PZR7190E  520000000002",
            "2026-12-16T11:00:00Z  ana  bench-3  /dev/ttyUSB1  PZR7190E  520000000003",
            "2026-12-16T11:30:00Z  ana  bench-3  /dev/ttyUSB1  PZR7190E  520000000004",
            "2026-12-16T11:40:00Z  ana  bench-3  /dev/ttyUSB2  PZR7190E  520000000004"}},
      // Radio 1 and radio 4 were written after they failed; radio 3 was declined at the question.
      {"--failed", {"2026-12-15T10:20:00Z  bo  bench-2  usb:A10K7XQ2  PZR7190E  520000000002",
                    "2026-12-16T11:00:00Z  ana  bench-3  /dev/ttyUSB1  PZR7190E  520000000003"}},
      {"--failed --since 2026-12-16", {"2026-12-16T11:00:00Z  /dev/ttyUSB1  PZR7190E  520000000003"}},
      {"--failed --user bo", {"2026-12-15T10:20:00Z  usb:A10K7XQ2  PZR7190E  520000000002"}},
      {"--failed --slot /dev/ttyUSB1", {"2026-12-16T11:00:00Z  /dev/ttyUSB1  PZR7190E  520000000003"}},
      {"--failed --serial 520000000001", {}},
      // One radio's records are read once: the columns follow from them all the same.
      {"--serial 520000000004", {"2026-12-16T11:30:00Z  /dev/ttyUSB1  PZR7190E  520000000004",
                                 "2026-12-16T11:40:00Z  /dev/ttyUSB2  PZR7190E  520000000004"}},
      {"--serial 520000000002 --since 2026-12-15", {"2026-12-15T10:00:00Z  usb:A10K7XQ2  PZR7190E  520000000002",
                                                     "2026-12-15T10:20:00Z  usb:A10K7XQ2  PZR7190E  520000000002"}},
      {"--station bench-2", {"2026-12-15T10:00:00Z  usb:A10K7XQ2  PZR7190E  520000000002",
                             "2026-12-15T10:20:00Z  usb:A10K7XQ2  PZR7190E  520000000002"}},
      {"--user ana --slot /dev/ttyUSB0", {"2026-12-14T09:00:00Z  /dev/ttyUSB0  PZR7190E  520000000001",
                                          "2026-12-14T09:10:00Z  /dev/ttyUSB0  PZR7190E  520000000001"}},
      {"--user ana --since 2026-12-14T09:05", {"2026-12-14T09:10:00Z  ana  -  /dev/ttyUSB0  PZR7190E  520000000001",
                                               "2026-12-16T11:00:00Z  ana  bench-3  /dev/ttyUSB1  PZR7190E  520000000003",
                                               "2026-12-16T11:30:00Z  ana  bench-3  /dev/ttyUSB1  PZR7190E  520000000004",
                                               "2026-12-16T11:40:00Z  ana  bench-3  /dev/ttyUSB2  PZR7190E  520000000004"}},
      {"--user cy", {}},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::vector<std::string> lines = Run(c.args, status);
    // An empty list of expected lines also stands for exit status 1, the answer when no record
    // matches.
    EXPECT_EQ(status, c.starts.empty() ? 1 : 0) << c.args;
    // Fatal on a mismatch, because the loop below indexes both vectors with the same i.
    ASSERT_EQ(lines.size(), c.starts.size()) << c.args;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // rfind from position 0 can only match at the start of the line. The two added spaces end
      // the serial's cell, so a longer serial fails, and an unexpected user column fails too
      // because the slot must come right after the time.
      EXPECT_EQ(lines[i].rfind(c.starts[i] + "  ", 0), 0u) << c.args << "\n" << lines[i];
    }
  }
}

// The CSV carries every field anyway; --failed chooses its rows as it does the table's.
TEST_F(LogQueryTest, FailedRadiosAsCsv) {
  int status = -1;
  const std::vector<std::string> rows = Run("--failed --csv", status);
  EXPECT_EQ(status, 0);
  // The header and one row each for radios 2 and 3; fatal because rows is indexed below.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].rfind("time,host,user,", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind("2026-12-15T10:20:00Z,bench-2,bo,bench-2,usb:A10K7XQ2,", 0), 0u) << rows[1];
  EXPECT_NE(rows[2].find(",520000000003,"), std::string::npos) << rows[2];
  // The result and then the failure class, which Record makes equal for "cancelled".
  EXPECT_NE(rows[2].find(",cancelled,cancelled,"), std::string::npos) << rows[2];
}

}  // namespace
