// The command line's rendering of a Write: the bar fitted to a width, the plain lines a log gets (stages,
// every tenth, never going back), the redraws on a terminal, and silence when quiet.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cli::ProgressRenderer;
using update::Stage;

// Everything a renderer wrote, read back from a temporary file.
class Output {
 public:
  Output() : file_(std::tmpfile()) {}
  ~Output() { std::fclose(file_); }
  std::FILE* File() { return file_; }
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  std::FILE* file_;
};

// The lines a terminal shows for the text: a carriage return goes back to the line's start and what follows
// overwrites it; trailing blanks do not show.
std::vector<std::string> Screen(const std::string& text) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else {
      std::string& line = lines.back();
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// A job of two areas as a Write reports it.
void FeedJob(ProgressRenderer& r, std::uint64_t total, std::uint64_t step) {
  r.OnStage(Stage::kConnecting, "9600");
  r.OnStage(Stage::kConnecting, "19200");
  r.OnRadio(update::RadioInfo{"PZR7190E", "35", "HLX520-BOOT-0100", "E1.00.00", 19200});
  r.OnStage(Stage::kErasing, "middle and high areas");
  r.OnStage(Stage::kWritingMid, "middle area");
  for (std::uint64_t done = 0; done <= total / 2; done += step) r.OnProgress(done, total);
  r.OnStage(Stage::kWritingHigh, "high area");
  for (std::uint64_t done = total / 2; done <= total; done += step) r.OnProgress(done, total);
  r.OnStage(Stage::kChecking, "middle area");
  r.OnStage(Stage::kClosing, "");
}

TEST(BarLine, FitsTheWidthAndShowsTheFigures) {
  const struct {
    std::uint64_t done, total;
    double rate;
    int width;
    double writtenIn;
    const char* line;
  } cases[] = {
      {0, 1024, 0, 60, -1, "[................]   0% 0.0/1.0 KiB                        "},
      {512, 1024, 0, 60, -1, "[########........]  50% 0.5/1.0 KiB                        "},
      {512, 1024, 256, 60, -1, "[########........]  50% 0.5/1.0 KiB   0.2 KiB/s   0:02 left"},
      {1024, 1024, 256, 60, 70, "[################] 100% 1.0/1.0 KiB written in 1:10        "},
      {65536, 131072, 2048, 80, -1,
       "[################................]  50%  64.0/128.0 KiB   2.0 KiB/s   0:32 left"},
      // Too narrow for a bar: the figures alone, cut to the width.
      {512, 1024, 0, 20, -1, " 50% 0.5/1.0 KiB   "},
      {512, 1024, 256, 20, -1, " 50% 0.5/1.0 KiB   "},
  };
  for (const auto& c : cases) {
    const std::string line = cli::BarLine(c.done, c.total, c.rate, c.width, c.writtenIn);
    EXPECT_EQ(line, c.line) << "width " << c.width;
    EXPECT_EQ(static_cast<int>(line.size()), c.width - 1) << "one column short of the width: the cursor never wraps";
  }
}

// Over a whole job the line and its bar keep their widths, from the first figures without a rate to the end.
TEST(BarLine, KeepsOneWidthWhileTheFiguresChange) {
  const std::uint64_t total = 124160;
  const std::size_t barWidth = cli::BarLine(0, total, 0, 80).find(']');
  for (std::uint64_t done = 0; done <= total; done += 997) {
    for (const double rate : {0.0, 0.5, 9.5, 1536.0, 20480.0}) {
      const std::string line = cli::BarLine(done, total, rate, 80);
      EXPECT_EQ(line.size(), 79u) << line;
      EXPECT_EQ(line.find(']'), barWidth) << line;
    }
  }
  EXPECT_EQ(cli::BarLine(total, total, 0, 80, 4000).find(']'), barWidth);
}

TEST(ProgressRenderer, PipedRunGetsStageLinesAndATenthAtATime) {
  Output out;
  ProgressRenderer r(out.File(), ProgressRenderer::Mode::kLines, "/dev/ttyUSB0");
  FeedJob(r, 1000, 7);
  const std::string text = out.Text();
  EXPECT_EQ(text.find('\r'), std::string::npos) << "no redraws in a log";
  const std::vector<std::string> stages = {
      "Connecting on /dev/ttyUSB0: 9600...\n",
      "Connecting on /dev/ttyUSB0: 19200...\n",
      "Radio PZR7190E, boot loader HLX520-BOOT-0100, version E1.00.00 (answered at 19200 baud)\n",
      "Erasing the middle and high areas\n",
      "Writing the middle area\n",
      "Written 0% (0 of 1000 bytes)\n",
      "Written 40% (406 of 1000 bytes)\n",
      "Writing the high area\n",
      "Written 50% (500 of 1000 bytes)\n",
      "Written 90% (906 of 1000 bytes)\n",
      "Checking the middle area\n",
  };
  std::size_t at = 0;
  for (const std::string& s : stages) {
    const std::size_t found = text.find(s, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s << "in:\n" << text;
    at = found + s.size();
  }
  // Every tenth once, in order.
  int last = -1;
  for (std::size_t p = text.find("Written "); p != std::string::npos; p = text.find("Written ", p + 1)) {
    const int percent = std::stoi(text.substr(p + 8));
    EXPECT_EQ(percent, last < 0 ? 0 : last + 10) << text;
    last = percent;
  }
  EXPECT_EQ(last, 90) << "1000 is never reached in steps of 7 from 500";
}

TEST(ProgressRenderer, TerminalRedrawsOneBarUnderTheStageLines) {
  Output out;
  double now = 0;
  ProgressRenderer r(out.File(), ProgressRenderer::Mode::kTerminal, "/dev/ttyUSB0", 60, [&] { return now += 1; });
  FeedJob(r, 1000, 250);
  const std::string text = out.Text();
  // The bar gives way to each stage line and comes back under it, with the whole job's figures, and ends
  // with the job's time.
  const std::vector<std::string> screen = {
      "Connecting on /dev/ttyUSB0: 9600, 19200...",
      "Radio PZR7190E, boot loader HLX520-BOOT-0100, version E1.00.00 (answered at 19200 baud)",
      "Erasing the middle and high areas",
      "Writing the middle area",
      "Writing the high area",
      "Checking the middle area",
      "[################] 100% 1.0/1.0 KiB written in 0:05",
  };
  EXPECT_EQ(Screen(text), screen) << text;
  EXPECT_EQ(text.find('\033'), std::string::npos) << "blanks, not erase sequences, redraw the line";
  EXPECT_EQ(text.find("Written "), std::string::npos);
  EXPECT_EQ(text.back(), '\n') << "the closing stage ends the bar's line";
  for (std::size_t p = text.find('\r'); p != std::string::npos; p = text.find('\r', p + 1)) {
    const std::size_t end = text.find_first_of("\r\n", p + 1);
    EXPECT_LT(end - p - 1, 60u) << "a redraw wider than the terminal";
  }
}

// Between two transfers the radio restarts and is hunted again: the hunt's line takes the bar's place
// instead of leaving a stale bar behind, and the bar comes back with the next progress.
TEST(ProgressRenderer, AHuntBetweenTransfersTakesTheBarsLine) {
  Output out;
  double now = 0;
  ProgressRenderer r(out.File(), ProgressRenderer::Mode::kTerminal, "/dev/ttyUSB0", 60, [&] { return now += 1; });
  r.OnStage(Stage::kWritingLow, "low area");
  r.OnProgress(100, 1000);
  r.OnStage(Stage::kRestarting, "");
  r.OnStage(Stage::kConnecting, "9600");
  r.OnStage(Stage::kErasing, "middle and high areas");
  r.OnProgress(200, 1000);
  r.OnStage(Stage::kClosing, "");
  const std::string text = out.Text();
  const std::vector<std::string> screen = {
      "Writing the low area",
      "Waiting for the radio to restart",
      "Connecting on /dev/ttyUSB0: 9600...",
      "Erasing the middle and high areas",
      "[###.............]  20% 0.2/1.0 KiB   0.1 KiB/s   0:08 left",
  };
  EXPECT_EQ(Screen(text), screen) << "only the last bar stays as a line: " << text;
}

TEST(ProgressRenderer, QuietPrintsNothing) {
  Output out;
  ProgressRenderer r(out.File(), ProgressRenderer::Mode::kQuiet, "/dev/ttyUSB0");
  FeedJob(r, 1000, 100);
  r.EndLine();
  EXPECT_EQ(out.Text(), "");
}

}  // namespace
