// The child's report read back by the parent's record: every event the Write hands its observer, the boxes,
// the outcome and the exit status arrive whole, progress from the transfer worker's thread included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "cli/batch/child.h"
#include "shop/batch/record.h"
#include "link/result_codes.h"

namespace {

TEST(BatchChildTest, ParentRecordsWhatTheChildReports) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    cli::batch::ChildReport report(fds[1]);
    report.OnStage(update::Stage::kConnecting, "9600 19200");
    report.OnRadio({"PZR7190E", "520000123456", "HLX520 BOOT 0100", "E0.90.00", 19200});
    std::thread worker([&] {
      // Both ends are included: 65536 / 4096 = 16 steps plus the call at 0 make 17 progress
      // events, the 17 in the count below.
      for (std::uint64_t done = 0; done <= 65536; done += 4096) report.OnProgress(done, 65536);
    });
    // Joining here keeps every progress event ahead of the kChecking stage, and ends the thread's
    // use of the report before the report is destroyed.
    worker.join();
    report.OnStage(update::Stage::kChecking, "");
    update::WriteOutcome outcome{radio_link::ERR_RESPONSE, false, "area check of high refused: sum 0x1234"};
    report.Ended({{"Vortane Updater", " Please confirm\n Ver. E0.90.00 -> Ver. E1.00.00", 0, 1},
                  {"Error", "Ensure that all connections...\nPlease try again.", 0, 1}},
                 outcome);
    report.Exit(14);
  }  // the report closes its end, as the child's exit would

  std::string text;
  char buffer[4096];
  // The loop ends only when read returns 0, which needs the write end closed, hence the inner
  // scope. Nothing drains the pipe earlier, so the whole report must fit in its buffer or the
  // writing side would block.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);

  cli::batch::LineSplitter lines;
  lines.Append(text.data(), text.size());
  cli::batch::PortRecord record;
  int taken = 0;
  while (const std::optional<std::string> line = lines.Next()) {
    const auto decoded = cli::batch::DecodeLine(*line);
    ASSERT_TRUE(decoded) << *line;
    EXPECT_TRUE(ApplyReport(record, *decoded)) << *line;
    ++taken;
  }
  EXPECT_FALSE(lines.Rest());
  // In order: the first stage and the radio, 17 progress events, the second stage, two boxes, the
  // outcome, the exit status: 24 lines.
  EXPECT_EQ(taken, 2 + 17 + 1 + 2 + 1 + 1);
  EXPECT_EQ(record.stage, update::Stage::kChecking);
  EXPECT_EQ(record.radio.bootId, "HLX520 BOOT 0100");
  EXPECT_EQ(record.radio.version, "E0.90.00");
  EXPECT_EQ(record.done, 65536u);
  ASSERT_EQ(record.boxes.size(), 2u);
  // The line break inside the box text must not split its report line in two.
  EXPECT_EQ(record.boxes[0].text, " Please confirm\n Ver. E0.90.00 -> Ver. E1.00.00");
  EXPECT_EQ(record.resultCode, radio_link::ERR_RESPONSE);
  EXPECT_EQ(record.cause, "area check of high refused: sum 0x1234");
  EXPECT_EQ(record.reportedExit, 14);
}

TEST(BatchChildTest, OnlyAnOpenDescriptorAboveTheStandardOnesCanCarryAReport) {
  EXPECT_FALSE(cli::batch::IsReportFd(STDERR_FILENO));
  EXPECT_FALSE(cli::batch::IsReportFd(-1));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // pipe takes the lowest free numbers, so this is above 2 as long as the standard descriptors are
  // open.
  EXPECT_TRUE(cli::batch::IsReportFd(fds[1]));
  ::close(fds[0]);
  ::close(fds[1]);
  // The number is unchanged but now closed, so being above the standard ones is not enough.
  EXPECT_FALSE(cli::batch::IsReportFd(fds[1]));
}

}  // namespace
