// The live view of a batch: the line of each port on a terminal, and the plain lines of a log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch/view.h"

namespace {

using cli::batch::Clock;
using cli::batch::LiveView;
using cli::batch::PortRecord;
using cli::batch::PortView;
using cli::batch::Verdict;
using std::chrono::seconds;

// Collects what a view prints.
class Capture {
 public:
  // open_memstream stores the buffer's address and length through these two pointers. Members are
  // set up in the order they are declared, so out_ must stay last: declared first, the
  // initializers of buffer_ and size_ would run after this call and could wipe what it stored.
  Capture() : out_(::open_memstream(&buffer_, &size_)) {}
  ~Capture() {
    // The stream is closed before the buffer is freed, because fclose still flushes into that
    // buffer. The memory belongs to the caller of open_memstream, so closing does not release it.
    if (out_) std::fclose(out_);
    std::free(buffer_);
  }
  std::FILE* File() { return out_; }
  std::string Text() {
    // buffer_ and size_ are only current after a flush. The stream stays open, so a later call
    // returns the earlier text again with the new text after it.
    std::fflush(out_);
    return std::string(buffer_, size_);
  }
  std::vector<std::string> Lines() {
    std::istringstream in(Text());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* out_;
};

TEST(BatchStatusLineTest, EachStateOfAPort) {
  const Clock::time_point t0{};
  PortView view;
  view.attemptStart = t0;

  PortRecord r;
  r.port = "/dev/ttyUSB3";
  EXPECT_EQ(StatusLine(r, view, t0 + seconds(65)), "/dev/ttyUSB3  running  1:05 elapsed");

  r.radio.model = "PZR7190E";
  r.radio.serial = "520000123456";
  r.stage = update::Stage::kWritingHigh;
  r.stageDetail = "high area";
  r.done = 40;
  r.total = 100;
  // 30 bytes in 15 s since the first progress: 60 bytes left take 30 s.
  view.rateStart = t0 + seconds(5);
  view.rateDone = 10;
  EXPECT_EQ(StatusLine(r, view, t0 + seconds(20)), "/dev/ttyUSB3  PZR7190E 520000123456  Writing the high area  40 %  0:30 left");

  // After the transfer the job's percent and rate no longer describe the stage.
  r.stage = update::Stage::kChecking;
  r.stageDetail = "high area";
  r.done = 100;
  EXPECT_EQ(StatusLine(r, view, t0 + seconds(30)), "/dev/ttyUSB3  PZR7190E 520000123456  Checking the high area  0:30 elapsed");

  r.attemptStatuses = {16};
  r.stage = update::Stage::kConnecting;
  r.stageDetail = "9600";
  r.done = r.total = 0;
  view.rateStart.reset();
  EXPECT_EQ(StatusLine(r, view, t0 + seconds(3)),
            "/dev/ttyUSB3  PZR7190E 520000123456  attempt 2: Connecting at 9600 baud  0:03 elapsed");

  r.verdict = Verdict::kWritten;
  r.seconds = 81.4;
  EXPECT_EQ(StatusLine(r, view, t0), "/dev/ttyUSB3  PZR7190E 520000123456  written in 1:21");

  r.verdict = Verdict::kFailed;
  r.end = {13, 0};
  r.boxes = {{"Error", "Check Model Name and Market Code."}};
  EXPECT_EQ(StatusLine(r, view, t0), "/dev/ttyUSB3  PZR7190E 520000123456  failed: Check Model Name and Market Code. (exit 13)");

  // A station's slot between two radios says what it waits for, not how the last write ended.
  r.waiting = "FAIL 520000123456, connect the next radio";
  EXPECT_EQ(StatusLine(r, view, t0), "/dev/ttyUSB3  FAIL 520000123456, connect the next radio");
}

// A slot is shown by the part of its name that tells it from its neighbours, never a whole by-path link.
TEST(BatchStatusLineTest, SlotLabels) {
  const struct {
    const char* port;
    const char* label;
  } cases[] = {
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "usb-0:2:1.0-port0"},
      {"/dev/serial/by-path/platform-3f980000.usb-usb-0:1.3:1.0-port0", "usb-usb-0:1.3:1.0-port0"},
      {"/dev/serial/by-path/pci-0000:00:16.3", "pci-0000:00:16.3"},
      {"/dev/serial/by-id/usb-Acme_USB_Serial_A10K7XQ2-if00-port0", "usb-Acme_USB_Serial_A10K7XQ2-if00-port0"},
      {"usb-path:1-2.3", "usb-path:1-2.3"},
      {"usb:A10K7XQ2", "usb:A10K7XQ2"},
      {"3", "3"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::batch::SlotLabel(c.port), c.label) << c.port;
}

TEST(BatchLiveViewTest, PlainLinesTellEachPortsStoryOnce) {
  Capture out;
  LiveView view(out.File(), false);
  std::vector<PortRecord> records(2);
  records[0].port = "A";
  records[1].port = "B";
  const Clock::time_point t0{};
  view.Begin(records, t0);
  view.AttemptStarted(records, 0, t0);

  // ASSERT_TRUE needs a function that returns void, and a failure leaves only this lambda, not the
  // test. The record is updated before the view is told, since Changed reads its news from the
  // record.
  auto report = [&](const cli::batch::ReportLine& line) {
    ASSERT_TRUE(ApplyReport(records[0], line));
    view.Changed(records, 0, t0 + seconds(1));
  };
  report({"stage", {"connecting", "9600"}});
  report({"radio", {"PZR7190E", "520000123456", "BOOT", "E1.00.00", "19200"}});
  report({"stage", {"connecting", "19200"}});
  report({"stage", {"writing-low", "low area"}});
  // Only a step into another ten prints a line: 0, 10 and 45 do, while 5, 9, 19 and 46 stay in a
  // ten already told. The new stage below prints 46 %, the progress it inherits.
  for (const char* done : {"0", "5", "9", "10", "19", "45", "46"}) report({"progress", {done, "100"}});
  report({"stage", {"writing-mid", "middle area"}});
  report({"stage", {"checking", "middle area"}});
  report({"stage", {"restarting", ""}});
  report({"stage", {"connecting", "9600"}});
  view.Message(records, 1, "Error: Check Model Name and Market Code.", t0);
  records[0].reportedExit = 0;
  records[0].seconds = 12;
  // The record must be settled before AttemptEnded, which prints the closing line from it. Both
  // attempt calls get t0, so the 0:12 can only come from the record's 12 seconds.
  EndAttempt(records[0], {0, 0}, false);
  view.AttemptEnded(records, 0, t0);

  const std::vector<std::string> expected{
      "[A] Connecting at 9600 baud",
      "[A] Radio PZR7190E 520000123456, boot loader BOOT, version E1.00.00",
      "[A] Connecting at 19200 baud",
      "[A] Writing the low area",
      "[A] Writing the low area 0 %",
      "[A] Writing the low area 10 %",
      "[A] Writing the low area 45 %",
      "[A] Writing the middle area 46 %",
      "[A] Checking the middle area",
      "[A] Waiting for the radio to restart",
      "[A] Connecting at 9600 baud",
      "[B] Error: Check Model Name and Market Code.",
      "[A] written in 0:12",
  };
  EXPECT_EQ(out.Lines(), expected) << out.Text();
}

TEST(BatchLiveViewTest, TerminalLinesAreRedrawnInPlaceWithinTheWidth) {
  Capture out;
  LiveView view(out.File(), true, 24);
  std::vector<PortRecord> records(2);
  records[0].port = "/dev/serial/by-id/usb-Cable_Maker_USB_Serial_A";
  records[1].port = "B";
  const Clock::time_point t0{};
  view.Begin(records, t0);
  const std::string first = out.Text();
  EXPECT_EQ(first.find("\x1b[2A"), std::string::npos) << "nothing to go back over yet";

  view.Message(records, 1, "Error: Check Model Name and Market Code.", t0 + seconds(1));
  const std::string after = out.Text().substr(first.size());
  // Up over the two lines, clear them, the message, then the two lines again.
  EXPECT_EQ(after.rfind("\r\x1b[2A\x1b[J[B] Error: Check Model Name and Market Code.\n", 0), 0u) << after;

  // What a radio or a child sent shows its control characters escaped, in the lines and the messages.
  records[1].waiting = "Ver. \x1b[2J\r";
  view.Message(records, 1, "Ver. \x1b]0;title\a", t0 + seconds(2));
  EXPECT_NE(out.Text().find("[B] Ver. \\x1b]0;title\\x07\n"), std::string::npos) << out.Text();
  EXPECT_NE(out.Text().find("Ver. \\x1b[2J\\x0d"), std::string::npos) << out.Text();

  for (const std::string& line : out.Lines()) {
    const std::size_t start = line.rfind("\x1b[2K");
    if (start == std::string::npos) continue;
    EXPECT_LE(line.size() - start - 4, 23u) << line;
  }
}

TEST(BatchLiveViewTest, StationCountStaysBelowTheSlotsOrIsALineOfItsOwn) {
  std::vector<PortRecord> records(2);
  records[0].port = "A";
  records[1].port = "B";
  const Clock::time_point t0{};
  Capture terminal;
  LiveView drawn(terminal.File(), true, 40);
  drawn.Begin(records, t0);
  drawn.SetFooter(records, "1 written, 0 failed", t0);
  drawn.Message(records, 0, "PASS 520000123456 written in 0:12", t0);
  const std::string text = terminal.Text();
  // The count is drawn under the two lines, so going back over them takes three lines up.
  EXPECT_NE(text.find("\x1b[2K1 written, 0 failed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\x1b[3A\x1b[J[A] PASS 520000123456 written in 0:12\n"), std::string::npos) << text;

  Capture piped;
  LiveView plain(piped.File(), false);
  plain.Begin(records, t0);
  plain.SetFooter(records, "1 written, 0 failed", t0);
  plain.SetFooter(records, "1 written, 0 failed", t0);
  EXPECT_EQ(piped.Lines(), std::vector<std::string>{"1 written, 0 failed"}) << "printed once, as it changes";

  // Taken away when the station stops, which prints the count once on standard output instead.
  plain.SetFooter(records, "", t0);
  EXPECT_EQ(piped.Lines().size(), 1u);
  drawn.SetFooter(records, "", t0);
  const std::string last = terminal.Text().substr(text.size());
  EXPECT_EQ(last.rfind("\r\x1b[3A\x1b[J", 0), 0u) << last;
  EXPECT_EQ(last.find("written"), std::string::npos) << last;
}

}  // namespace
