// The parent's record of a port: what it takes from the child's lines, the verdict of each attempt, when a
// port is written again, and the batch's exit status.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "shop/batch/record.h"
#include "cli/commands.h"

namespace {

using cli::batch::PortRecord;
using cli::batch::ProcessEnd;
using cli::batch::ReportLine;
using cli::batch::Verdict;

TEST(BatchRecordTest, TakesTheChildsLines) {
  PortRecord r;
  EXPECT_TRUE(ApplyReport(r, {"stage", {"writing-high", ""}}));
  EXPECT_TRUE(ApplyReport(r, {"radio", {"PZR7190E", "520000123456", "BOOT", "E1.00.00", "19200"}}));
  EXPECT_TRUE(ApplyReport(r, {"progress", {"4096", "65536"}}));
  EXPECT_TRUE(ApplyReport(r, {"box", {"Error", "Check Model Name and Market Code."}}));
  EXPECT_TRUE(ApplyReport(r, {"outcome", {"-65530", "0", "model PZR7190D is not accepted"}}));
  EXPECT_TRUE(ApplyReport(r, {"exit", {"13"}}));
  EXPECT_TRUE(ApplyReport(r, {"device", {"/dev/ttyUSB7"}}));  // the slot's cable came back under a new name
  EXPECT_EQ(r.device, "/dev/ttyUSB7");
  EXPECT_EQ(r.stage, update::Stage::kWritingHigh);
  EXPECT_EQ(r.radio.model, "PZR7190E");
  EXPECT_EQ(r.radio.baud, 19200u);
  EXPECT_EQ(r.done, 4096u);
  EXPECT_EQ(r.total, 65536u);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.resultCode, -65530);
  EXPECT_EQ(r.cause, "model PZR7190D is not accepted");
  EXPECT_EQ(r.reportedExit, 13);

  // Lines it does not understand change nothing.
  const std::vector<ReportLine> bad{{"progress", {"x", "10"}},  {"progress", {"1"}},       {"stage", {"sideways", ""}},
                                    {"radio", {"A", "B"}},       {"exit", {"-"}},            {"hello", {}},
                                    {"radio", {"A", "B", "C", "D", "fast"}}, {"device", {}},
                                    {"device", {""}}};
  for (const ReportLine& line : bad) EXPECT_FALSE(ApplyReport(r, line)) << line.tag;
  EXPECT_EQ(r.done, 4096u);
  EXPECT_EQ(r.radio.model, "PZR7190E");
  EXPECT_EQ(r.device, "/dev/ttyUSB7");

  ApplyOutput(r, "Error: Check Model Name and Market Code.");
  EXPECT_EQ(r.programLine, "");
  ApplyOutput(r, "hlx520-flash: no such device: /dev/ttyUSB9");
  EXPECT_EQ(r.programLine, "no such device: /dev/ttyUSB9");

  StartAttempt(r);
  EXPECT_FALSE(r.stage);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_FALSE(r.reportedExit);
  EXPECT_EQ(r.programLine, "");
  EXPECT_EQ(r.radio.model, "PZR7190E");  // the same radio is still on the port
}

// One row of the verdict table. The end holds an exit status and a signal: signal 0 means the
// child exited by itself, and a child killed by a signal has -1 for its status. The reported flag
// says whether the child also sent its own exit line, and stopping whether the batch was already
// being stopped.
struct EndCase {
  const char* name;
  ProcessEnd end;
  bool reported;
  bool stopping;
  Verdict verdict;
};

TEST(BatchRecordTest, EachWayAChildEndsHasItsVerdict) {
  // A written port needs both status 0 and the child's report of it. An interrupted one needs the
  // batch to be stopping, together with exit status 17 or one of SIGINT, SIGTERM and SIGHUP. The
  // remaining rows fail, even a stop signal that arrives while nobody is stopping the batch.
  const EndCase cases[] = {
      {"written", {0, 0}, true, false, Verdict::kWritten},
      {"exit 0 without its report", {0, 0}, false, false, Verdict::kFailed},
      {"failed step", {16, 0}, true, false, Verdict::kFailed},
      {"cancel while stopping", {17, 0}, true, true, Verdict::kInterrupted},
      {"cancel nobody asked for", {17, 0}, true, false, Verdict::kFailed},
      {"failure while stopping", {16, 0}, true, true, Verdict::kFailed},
      {"SIGINT passed on", {-1, SIGINT}, false, true, Verdict::kInterrupted},
      {"SIGTERM passed on", {-1, SIGTERM}, false, true, Verdict::kInterrupted},
      {"SIGHUP passed on", {-1, SIGHUP}, false, true, Verdict::kInterrupted},
      {"SIGINT from elsewhere", {-1, SIGINT}, false, false, Verdict::kFailed},
      {"SIGKILL while stopping", {-1, SIGKILL}, false, true, Verdict::kFailed},
      {"crash", {-1, SIGSEGV}, false, false, Verdict::kFailed},
  };
  for (const EndCase& c : cases) {
    PortRecord r;
    // The report is set before EndAttempt because the verdict is settled there.
    if (c.reported) r.reportedExit = c.end.exitStatus;
    EndAttempt(r, c.end, c.stopping);
    EXPECT_EQ(r.verdict, c.verdict) << c.name;
    // A signal is stored the way a shell shows it, as 128 plus its number: SIGKILL, 9, gives 137.
    // The -1 of a killed child therefore does not reach the list.
    EXPECT_EQ(r.attemptStatuses.back(), c.end.signal ? 128 + c.end.signal : c.end.exitStatus) << c.name;
  }
}

TEST(BatchRecordTest, OnlyNoSyncBadAnswersAndFailedStepsAreWrittenAgain) {
  struct Case {
    ProcessEnd end;
    int attempts;
    int retries;
    bool again;
  };
  // Each row gives the end, the attempts made, the retries allowed and the answer. Retries count
  // the writes after the first, so with status 16 two attempts use up one retry, while three
  // retries leave two more. Statuses 11, 13, 15, 17 and 10 and a kill by signal are final even
  // with all three retries left.
  const Case cases[] = {
      {{12, 0}, 1, 1, true},   {{14, 0}, 1, 1, true},   {{16, 0}, 1, 1, true},   {{16, 0}, 2, 1, false},
      {{16, 0}, 2, 3, true},   {{16, 0}, 1, 0, false},  {{11, 0}, 1, 3, false},  {{13, 0}, 1, 3, false},
      {{15, 0}, 1, 3, false},  {{17, 0}, 1, 3, false},  {{10, 0}, 1, 3, false},  {{-1, SIGKILL}, 1, 3, false},
  };
  for (const Case& c : cases) {
    PortRecord r;
    // ShouldRetry takes the number of attempts from the record, so the same end is entered as
    // often as the row says.
    for (int i = 0; i < c.attempts; ++i) EndAttempt(r, c.end, false);
    EXPECT_EQ(ShouldRetry(r, c.retries), c.again)
        << "status " << c.end.exitStatus << " signal " << c.end.signal << " attempts " << c.attempts;
  }
  PortRecord written;
  // Without this report the exit with 0 would count as failed, and the check below would not be
  // about a written port.
  written.reportedExit = 0;
  EndAttempt(written, {0, 0}, false);
  EXPECT_FALSE(ShouldRetry(written, 3));
}

TEST(BatchRecordTest, ExitStatusOfTheBatch) {
  using V = Verdict;
  struct Case {
    std::vector<Verdict> verdicts;
    int status;
  };
  // A failed port outweighs an interrupted one, and an interrupted one outweighs those written:
  // interrupted with failed gives kExitSomeFailed, written with interrupted gives kExitCanceled. A
  // port still marked as running counts with the failed ones, so an unfinished record cannot pass
  // for success.
  const Case cases[] = {
      {{V::kWritten, V::kWritten}, cli::kExitOk},
      {{V::kWritten, V::kInterrupted}, cli::kExitCanceled},
      {{V::kInterrupted, V::kInterrupted}, cli::kExitCanceled},
      {{V::kInterrupted, V::kFailed}, cli::batch::kExitSomeFailed},
      {{V::kWritten, V::kFailed}, cli::batch::kExitSomeFailed},
      {{V::kWritten, V::kRunning}, cli::batch::kExitSomeFailed},
  };
  for (const Case& c : cases) {
    std::vector<PortRecord> records(c.verdicts.size());
    for (std::size_t i = 0; i < records.size(); ++i) records[i].verdict = c.verdicts[i];
    EXPECT_EQ(BatchExitStatus(records), c.status);
  }
}

TEST(BatchRecordTest, ResultAndWhySayWhatTheOperatorNeeds) {
  PortRecord failed;
  // The first box only asks for confirmation. The result is taken from the later Error box, and
  // only as far as its line break.
  failed.boxes = {{"Vortane Updater", " Please confirm\nVer."},
                  {"Error", "Ensure that all connections between the transceiver and the PC\nPlease try again."}};
  failed.programLine = "the line hung up";
  EndAttempt(failed, {16, 0}, false);
  // The limit includes the dots: "Ensure that all connections" has 27 characters and the three
  // dots make it exactly 30.
  EXPECT_EQ(ResultText(failed, 30), "Ensure that all connections...");
  EXPECT_EQ(ResultText(failed, std::string::npos), "Ensure that all connections between the transceiver and the PC");
  EXPECT_EQ(Why(failed), "the line hung up");
  // A cause reported by the child goes before the line the program printed, which serves only
  // while the cause is empty.
  failed.cause = "NAK for record 5 at 0x008040";
  EXPECT_EQ(Why(failed), "NAK for record 5 at 0x008040");

  PortRecord crashed;
  // With no box to quote, the result text has to come from the way the child ended.
  EndAttempt(crashed, {-1, SIGKILL}, false);
  EXPECT_EQ(ResultText(crashed, 80), "crashed: SIGKILL (Killed)");
  EXPECT_NE(Why(crashed).find("SIGKILL"), std::string::npos);

  PortRecord stopped;
  // The last argument says the batch was stopping, which turns this SIGINT into an interruption
  // instead of a crash.
  EndAttempt(stopped, {-1, SIGINT}, true);
  EXPECT_EQ(ResultText(stopped, 80), "interrupted");

  PortRecord silent;
  // Status 0 with no reportedExit is not taken as written, so the result text names the absent
  // report.
  EndAttempt(silent, {0, 0}, false);
  EXPECT_EQ(ResultText(silent, 80), "ended without its report");
}

}  // namespace

namespace {

// Every way a port ends maps to one failure class, and only a written port may carry the success code: the
// flash steps fail with the Write's code still ERR_NONE.
TEST(BatchRecordTest, FailureClassAndNoSuccessCodeForAPortNotWritten) {
  // One way for a port to end, with the class and code expected from it. An empty failureClass
  // belongs to the written port, and an empty writeCode means that there is no code to show.
  struct Case {
    const char* name;
    ProcessEnd end;
    bool stopping;
    std::optional<update::Stage> stage;
    int resultCode;
    const char* failureClass;
    std::optional<int> writeCode;
  };
  // Where the exit status names the trouble, as kExitSync does, it decides the class.
  // kExitFailedWithoutCode does not, so the stage reached decides: kErasing gives "erase", the
  // kWriting stages "transfer", kChecking "check" and kRestarting "response". A code other than 0
  // is passed on, while a 0 is shown only for the written port.
  const Case cases[] = {
      {"written", {0, 0}, false, update::Stage::kEnding, 0, "", 0},
      {"no answer", {cli::kExitSync, 0}, false, update::Stage::kConnecting, -65531, "sync", -65531},
      {"wrong model", {cli::kExitModel, 0}, false, update::Stage::kIdentified, -65530, "model", -65530},
      {"bad answer", {cli::kExitResponse, 0}, false, update::Stage::kIdentified, -65529, "response", -65529},
      {"port busy", {cli::kExitPortOpen, 0}, false, update::Stage::kConnecting, -65533, "port", -65533},
      {"erase refused", {cli::kExitFailedWithoutCode, 0}, false, update::Stage::kErasing, 0, "erase", std::nullopt},
      {"record NAKed", {cli::kExitFailedWithoutCode, 0}, false, update::Stage::kWritingMid, 0, "transfer", std::nullopt},
      {"hang-up in transfer", {cli::kExitFailedWithoutCode, 0}, false, update::Stage::kWritingHigh, 0, "transfer",
       std::nullopt},
      {"check refused", {cli::kExitFailedWithoutCode, 0}, false, update::Stage::kChecking, 0, "check", std::nullopt},
      {"after the restart", {cli::kExitFailedWithoutCode, 0}, false, update::Stage::kRestarting, 0, "response",
       std::nullopt},
      {"Ctrl-C", {cli::kExitCanceled, 0}, true, update::Stage::kWritingHigh, 0, "interrupted", std::nullopt},
      {"stop signal", {-1, SIGTERM}, true, update::Stage::kErasing, 0, "interrupted", std::nullopt},
      {"killed", {-1, SIGKILL}, false, update::Stage::kWritingLow, 0, "crashed", std::nullopt},
      {"silent exit 0", {0, 0}, false, update::Stage::kWritingLow, 0, "crashed", std::nullopt},
  };
  for (const Case& c : cases) {
    PortRecord r;
    r.stage = c.stage;
    r.resultCode = c.resultCode;
    // The first and the last row both end with status 0, and this report is what makes only the
    // first one written. It hangs on the row's name, so renaming that row would turn its verdict
    // into a failure.
    if (std::string(c.name) == "written") r.reportedExit = 0;
    EndAttempt(r, c.end, c.stopping);
    EXPECT_EQ(FailureClass(r), c.failureClass) << c.name;
    EXPECT_EQ(WriteResultCode(r), c.writeCode) << c.name;
  }
}

}  // namespace

namespace {

// A retry that meets another radio than the one the port began with splits the record: the first radio keeps
// how its attempt left it, the one in its place is not written, and neither is tried again.
TEST(BatchRecordTest, RetryGoesOnOnlyWithTheRadioItBeganWith) {
  const ReportLine first{"radio", {"PZR7190E", "520000000011", "BOOT", "E1.00.00", "9600"}};
  PortRecord r;
  EXPECT_TRUE(SameRadioArgs(r).empty()) << "a first attempt takes the radio that answers";
  StartAttempt(r);
  ASSERT_TRUE(ApplyReport(r, first));
  ASSERT_TRUE(ApplyReport(r, {"stage", {"writing-low", ""}}));
  ASSERT_TRUE(ApplyReport(r, {"outcome", {"-1", "0", "record 2 of 89: no answer within 1000 ms"}}));
  ASSERT_TRUE(ApplyReport(r, {"exit", {std::to_string(cli::kExitFailedWithoutCode)}}));
  EndAttempt(r, {cli::kExitFailedWithoutCode, 0}, false);
  ASSERT_TRUE(ShouldRetry(r, 1));

  // The same radio answering the retry is the same record.
  PortRecord same = r;
  StartAttempt(same);
  EXPECT_EQ(SameRadioArgs(same), (std::vector<std::string>{"--expect-serial", "520000000011"}));
  ASSERT_TRUE(ApplyReport(same, first));
  EXPECT_TRUE(same.replaced.empty());
  EXPECT_EQ(same.Attempts(), 1);

  StartAttempt(r);
  ASSERT_TRUE(ApplyReport(r, {"radio", {"PZR7190E", "520000000012", "BOOT", "E1.00.00", "9600"}}));
  EndAttempt(r, {cli::kExitCanceled, 0}, false);
  ASSERT_EQ(r.replaced.size(), 1u);
  const PortRecord& gone = r.replaced[0];
  EXPECT_EQ(gone.radio.serial, "520000000011");
  EXPECT_EQ(FailureClass(gone), "transfer");
  EXPECT_EQ(Why(gone), "record 2 of 89: no answer within 1000 ms; the radio was then replaced (520000000012 "
                       "answered the retry), so it was not written again");
  EXPECT_EQ(r.radio.serial, "520000000012");
  EXPECT_EQ(r.verdict, Verdict::kFailed);
  EXPECT_EQ(r.Attempts(), 1) << "the attempts of the first radio are its own";
  EXPECT_EQ(FailureClass(r), "replaced");
  EXPECT_FALSE(ShouldRetry(r, 5));

  const std::vector<cli::log::ServiceRecord> records = ServiceRecordsOf(r, "E1.00.00", "");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].serial, "520000000011");
  EXPECT_EQ(records[0].result, "failed");
  EXPECT_EQ(records[0].attempts, 1);
  EXPECT_EQ(records[1].serial, "520000000012");
  EXPECT_EQ(records[1].failureClass, "replaced");
  EXPECT_EQ(records[1].cause, "another radio: it answered a retry meant for 520000000011 and was not written");
}

// A port is a radio once one answered: a port that did not open, a line where nothing answered the wake-up,
// or a stop before anything did keeps no service record; a station's write keeps the serial its look read
// even when the write never reached the radio.
TEST(BatchRecordTest, OnlyARadioKeepsAServiceRecord) {
  const struct {
    const char* what;
    std::string lookSerial;  // what a station's look read, empty in a batch
    std::vector<ReportLine> lines;
    ProcessEnd end;
    bool stopping;
    const char* serial;  // the record's serial; null for no record
  } cases[] = {
      {"port did not open", "", {{"stage", {"connecting", "9600"}}}, {cli::kExitPortOpen, 0}, false, nullptr},
      {"nothing answered", "", {{"stage", {"connecting", "9600"}}}, {cli::kExitSync, 0}, false, nullptr},
      {"stopped while connecting", "", {}, {cli::kExitCanceled, 0}, true, nullptr},
      {"crashed while connecting", "", {}, {0, SIGKILL}, false, ""},
      {"lost after the wake-up", "", {{"stage", {"identified", "PZR7190E"}}}, {cli::kExitSync, 0}, false, ""},
      {"radio read, then lost", "", {{"radio", {"PZR7190E", "520000000041", "BOOT", "E1.00.00", "9600"}}},
       {cli::kExitSync, 0}, false, "520000000041"},
      {"cable pulled after the look", "520000000042", {}, {cli::kExitPortOpen, 0}, false, "520000000042"},
  };
  for (const auto& c : cases) {
    PortRecord r;
    r.port = "/dev/ttyUSB0";
    r.radio.serial = c.lookSerial;
    StartAttempt(r);
    for (const ReportLine& line : c.lines) ASSERT_TRUE(ApplyReport(r, line)) << c.what;
    EndAttempt(r, c.end, c.stopping);
    EXPECT_EQ(NoRadioAnswered(r), c.serial == nullptr) << c.what;
    const std::vector<cli::log::ServiceRecord> records = ServiceRecordsOf(r, "E1.00.00", "");
    ASSERT_EQ(records.size(), c.serial == nullptr ? 0u : 1u) << c.what;
    if (c.serial != nullptr) {
      EXPECT_EQ(records[0].serial, c.serial) << c.what;
      EXPECT_EQ(records[0].result, "failed") << c.what;
    }
  }
}

}  // namespace
