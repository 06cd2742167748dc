// The service log's file on either system: a fragment a killed writer left is ended with a newline before
// the next record, so that record is read; a link under the log's name is refused, never followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "shop/log/log_file.h"
#include "shop/log/service_log.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so the tests compare the exact bytes on disk, with no newline translation
// on Windows.
std::string Read(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

class LogAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test runs going on at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("hlx520-log-append-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The time is fixed, so the same serial gives the same bytes and a test can rebuild the expected
  // file text from serials alone. The line comes back with its newline.
  std::string Line(const std::string& serial) const {
    shop::log::ServiceRecord r;
    r.time = "2026-12-16T14:05:40Z";
    r.serial = serial;
    r.result = "written";
    r.exitStatus = 0;
    return shop::log::ToLine(r);
  }
  fs::path dir_;
};

TEST_F(LogAppendTest, ATornLastLineIsEndedBeforeTheNextRecord) {
  const fs::path log = dir_ / "2026-12.jsonl";
  std::string error;
  ASSERT_TRUE(shop::log::AppendRecord(log.string(), Line("first"), error)) << error;
  // Plants the first 40 bytes of a record, without its newline. The temporary stream closes at the
  // end of the statement, so the fragment is on disk before the next append.
  std::ofstream(log, std::ios::app | std::ios::binary) << Line("killed").substr(0, 40);
  ASSERT_TRUE(shop::log::AppendRecord(log.string(), Line("second"), error)) << error;
  ASSERT_TRUE(shop::log::AppendRecord(log.string(), Line("third"), error)) << error;
  const std::string text = Read(log);
  // Just one newline is added, after the fragment; "third" follows a whole line and gets none
  // before it.
  EXPECT_EQ(text, Line("first") + Line("killed").substr(0, 40) + "\n" + Line("second") + Line("third"));
  const shop::log::LogRead read = shop::log::ReadRecords(text);
  EXPECT_EQ(read.records.size(), 3u) << text;
  // The ended fragment is a line of its own, so it counts as one skipped and costs no neighbouring
  // record.
  EXPECT_EQ(read.skipped, 1u) << text;
}

TEST_F(LogAppendTest, ALinkUnderTheLogsNameIsRefused) {
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "another file\n";
  const fs::path log = dir_ / "2026-12.jsonl";
  std::error_code ec;
  // Making a link can need a privilege on Windows; the error code turns that into a skip instead
  // of an exception.
  fs::create_symlink(victim, log, ec);
  if (ec) GTEST_SKIP() << "no symbolic link can be made here: " << ec.message();
  std::string error;
  EXPECT_FALSE(shop::log::AppendRecord(log.string(), Line("one"), error));
  EXPECT_EQ(error, "cannot open the service log " + log.string() + ": a symbolic link");
  EXPECT_EQ(Read(victim), "another file\n");
}

}  // namespace
