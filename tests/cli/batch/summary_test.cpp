// The end of a batch: the JSON report read back by a strict reader, the file replaced whole or not at all,
// and the table an operator reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch/summary.h"
#include "shop/files.h"
#include "link/result_codes.h"
#include "tests/support/json_reader.h"

namespace {

using cli::batch::PortRecord;
using test_support::Json;
using test_support::JsonReader;

// Each string goes out through JsonString and comes back through the strict reader, so a missing
// escape shows as a failed parse and a wrong one as different text. Only the last two rows come
// back changed: a byte that is no valid UTF-8, such as a lone 0xFF or a lead byte with nothing
// after it, returns as EF BF BD, which is U+FFFD.
TEST(BatchJsonTest, StringsReadBackAsWritten) {
  struct Case {
    std::string text;
    std::string readBack;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"say \"hi\"\\", "say \"hi\"\\"},
      {"two\nlines\tand\r", "two\nlines\tand\r"},
      {std::string("\x01\x1F\x7F", 3), std::string("\x01\x1F\x7F", 3)},
      {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x93\xBB", "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x93\xBB"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"cut \xC3", "cut \xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    const std::string json = cli::batch::JsonString(c.text);
    const auto value = JsonReader::Parse(json);
    // ASSERT rather than EXPECT, because the next line dereferences the parsed value.
    ASSERT_TRUE(value) << json;
    EXPECT_EQ(value->text, c.readBack) << json;
  }
}

// A port whose radio was written in 81.25 s, after `failed` attempts that ended with status 16.
PortRecord Written(const std::string& port, const std::string& device, const update::RadioInfo& radio, int failed) {
  PortRecord r;
  r.port = port;
  r.device = device;
  r.radio = radio;
  r.boxes = {{"Updater for HLX-520", "Writing completed."}};
  r.resultCode = radio_link::ERR_NONE;
  r.reportedExit = 0;
  // Each EndAttempt takes the exit status and the signal, then whether the batch was interrupted.
  // With failed = 1 the record ends with the statuses 16 and 0, so the report counts two attempts
  // while the port still counts as written.
  for (int i = 0; i < failed; ++i) EndAttempt(r, {16, 0}, false);
  EndAttempt(r, {0, 0}, false);
  // 81.25 has an exact binary form, so the number read back from the report can be compared
  // without a rounding allowance.
  r.seconds = 81.25;
  return r;
}

// One record for each way a port can end here: written at the second attempt, refused for its
// model, crashed, interrupted. The tests find them by position, as ports[0] to ports[3] in the
// report and rows[1] to rows[4] in the table, so a change of order breaks them.
std::vector<PortRecord> FourPorts() {
  std::vector<PortRecord> records(4);
  records[0] = Written("/dev/serial/by-id/usb-cable-1", "/dev/ttyUSB0",
                       {"PZR7190E", "520000123456", "HLX520 BOOT", "E1.00.00", 19200}, 1);

  records[1].port = "2";
  records[1].boxes = {{"Error", "Check Model Name and Market Code."}};
  records[1].resultCode = radio_link::ERR_MODEL;
  // The quotes and the line break are deliberate: the report has to escape both and give them back
  // unchanged.
  records[1].cause = "model \"PZR7190D\" read;\nthe image takes PZR7190E";
  EndAttempt(records[1], {13, 0}, false);

  records[2].port = "/dev/ttyUSB2";
  // A child ended by a signal has no exit status, hence -1 beside the signal number. No result
  // code is set either, and the report must show both as null rather than as numbers.
  EndAttempt(records[2], {-1, SIGSEGV}, false);

  records[3].port = "/dev/ttyUSB3";
  // This attempt ended by a signal as well. The last argument is what sets it apart from a crash,
  // and the report must class it as "interrupted".
  EndAttempt(records[3], {-1, SIGINT}, true);
  return records;
}

TEST(BatchJsonTest, ReportReadsBackWithEveryPort) {
  const std::string text = cli::batch::JsonReport(FourPorts(), "E2.00.00", 18);
  const auto report = JsonReader::Parse(text);
  ASSERT_TRUE(report) << text;
  EXPECT_EQ((*report)["image_version"].text, "E2.00.00");
  EXPECT_EQ((*report)["exit_status"].number, 18);
  const std::vector<Json>& ports = (*report)["ports"].items;
  ASSERT_EQ(ports.size(), 4u);

  const Json& written = ports[0];
  EXPECT_EQ(written["port"].text, "/dev/serial/by-id/usb-cable-1");
  EXPECT_EQ(written["device"].text, "/dev/ttyUSB0");
  EXPECT_EQ(written["model"].text, "PZR7190E");
  EXPECT_EQ(written["serial"].text, "520000123456");
  EXPECT_EQ(written["version_before"].text, "E1.00.00");
  // The version after the write is the image version handed to JsonReport, and only a written port
  // gets it; the refused port below has an empty one.
  EXPECT_EQ(written["version_after"].text, "E2.00.00");
  EXPECT_TRUE(written["written"].boolean);
  EXPECT_EQ(written["result"].text, "Writing completed.");
  EXPECT_EQ(written["write_result_name"].text, "ERR_NONE");
  // The kind is compared, not the text, so an empty string in place of null would fail.
  EXPECT_EQ(written["failure_class"].kind, Json::Kind::kNull);
  EXPECT_EQ(written["exit_status"].number, 0);
  EXPECT_EQ(written["attempts"].number, 2);
  ASSERT_EQ(written["attempt_exit_statuses"].items.size(), 2u);
  EXPECT_EQ(written["attempt_exit_statuses"].items[0].number, 16);
  EXPECT_DOUBLE_EQ(written["seconds"].number, 81.25);

  const Json& model = ports[1];
  EXPECT_FALSE(model["written"].boolean);
  EXPECT_EQ(model["version_after"].text, "");
  EXPECT_EQ(model["write_result_code"].number, radio_link::ERR_MODEL);
  EXPECT_EQ(model["write_result_name"].text, "ERR_MODEL");
  EXPECT_EQ(model["failure_class"].text, "model");
  EXPECT_EQ(model["cause"].text, "model \"PZR7190D\" read;\nthe image takes PZR7190E");
  EXPECT_EQ(model["exit_status"].number, 13);
  EXPECT_EQ(model["signal"].kind, Json::Kind::kNull);

  const Json& crashed = ports[2];
  EXPECT_EQ(crashed["exit_status"].kind, Json::Kind::kNull);
  EXPECT_EQ(crashed["write_result_code"].kind, Json::Kind::kNull);
  EXPECT_EQ(crashed["failure_class"].text, "crashed");
  EXPECT_NE(crashed["signal"].text.find("SIGSEGV"), std::string::npos);
  EXPECT_FALSE(crashed["interrupted"].boolean);

  EXPECT_TRUE(ports[3]["interrupted"].boolean);
  EXPECT_EQ(ports[3]["result"].text, "interrupted");
  EXPECT_EQ(ports[3]["failure_class"].text, "interrupted");
  for (const Json& port : ports) {
    // Only the presence of the keys is checked, since the records never set these values: a reader
    // of the report can count on the same keys for every port.
    for (const char* key : {"boot_id", "cpu_seconds", "peak_memory_kib"}) EXPECT_TRUE(port.Has(key)) << key;
  }
}

// Each test gets a fresh directory of its own, so Names() shows everything a write left behind, a
// stray temporary file included.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/hlx520-batch-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  // A file that can't be opened reads as an empty string, the same as an empty file.
  static std::string Read(const std::filesystem::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  }
  std::filesystem::path dir;
};

TEST_F(AtomicFileTest, ReplacesTheReportWholeAndLeavesNothingElse) {
  const std::string path = (dir / "report.json").string();
  std::string error;
  ASSERT_TRUE(cli::WriteFileAtomically(path, "old\n", error)) << error;
  ASSERT_TRUE(cli::WriteFileAtomically(path, "{\"new\": true}\n", error)) << error;
  EXPECT_EQ(Read(path), "{\"new\": true}\n");
  // The list must match exactly, so any helper file left beside the report fails the test.
  EXPECT_EQ(Names(), std::vector<std::string>{"report.json"});
}

TEST_F(AtomicFileTest, AMissingDirectoryIsAnErrorThatNamesIt) {
  const std::string path = (dir / "no-such-dir" / "report.json").string();
  std::string error;
  EXPECT_FALSE(cli::WriteFileAtomically(path, "{}", error));
  EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
  // The failed write must not create the missing directory either.
  EXPECT_TRUE(Names().empty());
}

std::string Summary(const std::vector<PortRecord>& records, std::size_t width) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  if (out == nullptr) return "";
  cli::batch::PrintSummary(out, records, "E2.00.00", width);
  // The buffer and its size are only settled once the stream is flushed or closed, so the close
  // comes before the copy. The buffer then belongs to the caller, who frees it after copying.
  std::fclose(out);
  const std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// getline drops the line break and gives no empty row after the last one, so a row's size is its
// printed length in bytes and rows.back() is the closing count.
std::vector<std::string> Rows(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

TEST(BatchSummaryTest, TableSaysWhichPortsFailedAndWhy) {
  const std::string text = Summary(FourPorts(), 80);
  const std::vector<std::string> rows = Rows(text);
  // Nine is the header, four ports, a reason for each of the three that failed, and the closing
  // count.
  ASSERT_GE(rows.size(), 9u) << text;
  // The columns line up: every row's result starts where the header's does, with the cause, not the box.
  const std::size_t resultColumn = rows[0].find("result");
  ASSERT_NE(resultColumn, std::string::npos);
  EXPECT_EQ(rows[1].find("written"), resultColumn) << text;
  EXPECT_EQ(rows[2].find("model: model \"PZR7190"), resultColumn) << text;
  EXPECT_EQ(rows[3].find("crashed: "), resultColumn) << text;
  EXPECT_EQ(rows[4].find("interrupted"), resultColumn) << text;
  EXPECT_NE(rows[1].find("E1.00.00 -> E2.00.00"), std::string::npos) << text;
  for (std::size_t i = 0; i < 5; ++i) EXPECT_LE(rows[i].size(), 80u) << rows[i];
  // The reason joins the box text and the cause with " - ". The search stops ahead of the line
  // break inside the cause, so it doesn't depend on how that is printed.
  EXPECT_NE(text.find("2: Check Model Name and Market Code. - model \"PZR7190D\""), std::string::npos) << text;
  EXPECT_NE(text.find("/dev/ttyUSB3: interrupted"), std::string::npos) << text;
  // The colon matters: the port's name does stand in its table row, but only a line giving a
  // reason would follow it with a colon.
  EXPECT_EQ(text.find("usb-cable-1:"), std::string::npos) << "a written port needs no reason\n" << text;
  EXPECT_EQ(rows.back(), "1 of 4 radios written");
}

// A narrow terminal and long by-id names: the table drops its least needed columns, keeps the end of a port
// name (where cables differ) and cuts the cause, never wider than the width.
TEST(BatchSummaryTest, TableFitsTheWidthByDroppingAndCutting) {
  std::vector<PortRecord> records = FourPorts();
  records[1].port = "/dev/serial/by-id/usb-Cable_Maker_USB_Serial_A10K1234-if00-port0";
  for (const std::size_t width : {std::size_t{200}, std::size_t{80}, std::size_t{60}}) {
    const std::vector<std::string> rows = Rows(Summary(records, width));
    for (std::size_t i = 0; i < 5; ++i) EXPECT_LE(rows[i].size(), width) << width << ": " << rows[i];
    // Comparing the two truths checks both directions: the device column must be there at 200 and
    // gone at 80 and 60.
    EXPECT_EQ(rows[0].find("device") != std::string::npos, width == 200) << width << ": " << rows[0];
    EXPECT_NE(rows[0].find("serial"), std::string::npos) << width;
    EXPECT_NE(rows[2].find("-port0"), std::string::npos) << width << ": " << rows[2];
    EXPECT_NE(rows[2].find("model: "), std::string::npos) << width << ": " << rows[2];
  }
}

// Windows names (COM5, and 5 as typed) and a radio whose serial takes the whole 24 characters, written and
// failed with a long cause, on 80 columns (a terminal's, and what a pipe gets) and narrower: no line of the
// summary, its header and its lines of causes included, is longer than the width.
TEST(BatchSummaryTest, NoLineIsWiderThanTheTerminal) {
  std::vector<PortRecord> records(2);
  records[0] = Written("COM5", "\\\\.\\COM5", {"PZR7190E", "ABCDEFGHIJKLMNOPQRSTUVWX", "HLX520 BOOT", "E1.00.00", 19200}, 0);
  records[1].port = "5";
  records[1].device = "\\\\.\\COM5";
  records[1].radio = {"PZR7190E", "520000123456789012345678", "HLX520 BOOT", "E0.90.00", 19200};
  records[1].boxes = {{"Error", "Ensure that all connections between the transceiver and the PC are secure. Please try again."}};
  records[1].resultCode = radio_link::ERR_RESPONSE;
  records[1].cause = "record 83 of 753 at 0x00A900 of the high area: answered 0x15 (NAK) instead of 0x06 (ACK)";
  EndAttempt(records[1], {16, 0}, false);
  // The second attempt ends with another status than the first, 14 after 16.
  EndAttempt(records[1], {14, 0}, false);
  records[1].seconds = 1234.5;
  for (const std::size_t width : {std::size_t{80}, std::size_t{72}, std::size_t{60}}) {
    const std::string text = Summary(records, width);
    const std::vector<std::string> rows = Rows(text);
    ASSERT_GE(rows.size(), 4u) << text;
    // Every row is measured here, where the tests above measure only the header and the port rows.
    for (const std::string& row : rows) EXPECT_LE(row.size(), width) << width << ": " << row << "\n" << text;
    EXPECT_NE(rows[0].find("serial"), std::string::npos) << rows[0];
    EXPECT_NE(text.find("ABCDEFGHIJKLMNOPQRSTUVWX"), std::string::npos) << text;
    std::string joined = text;
    // Undoes the wrapping: a continuation line starts with a line break and two spaces, and these
    // three characters become one space, so "PC\n  are" reads "PC are" again. Each pass removes a
    // line break, so the loop ends.
    for (std::size_t at; (at = joined.find("\n  ")) != std::string::npos;) joined.replace(at, 3, " ");
    EXPECT_NE(joined.find("5: Ensure that all connections between the transceiver and the PC are secure. Please try "
                          "again. - record 83 of 753 at 0x00A900 of the high area: answered 0x15 (NAK) instead of "
                          "0x06 (ACK)\n"),
              std::string::npos)
        << "the cause is told whole\n" << text;
    EXPECT_EQ(rows.back(), "1 of 2 radios written");
  }
}

}  // namespace
