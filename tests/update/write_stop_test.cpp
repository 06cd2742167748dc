// A stop request in each phase of a Write: before the radio answered the port is only closed; from there to
// the first erase the Write takes the operator's Cancel path (0x45); once an erase has begun the step fails
// after the packet in flight is answered, 0x45 is never sent and no error box follows. A second Write then
// writes the whole image.
#include <string>

#include "tests/update/recording_observer.h"
#include "tests/update/write_fixture.h"
#include "update/write_cause.h"
#include "update/write_texts.h"

namespace {

const std::string kCanceledBox = "box Vortane Updater: Operation has been canceled [OK,WARNING] -> OK";

struct StopCase {
  const char* name;
  const char* stopAt;   // the observer event at which the stop is asked for
  int listenSpeed;      // where the loader hears the wake-up
  bool preloadLowArea;  // main update instead of full
  int boxesBefore;      // boxes the stopped Write shows (the question, the closing)
  std::string lastBox;  // the start of its last box, empty for none
  bool endSent;         // 0x45 ended the loader's work
  bool erased;
  std::string place;  // the start of the stop line
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class WriteStopTest : public WriteTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WriteStopTest, StopsAtAPacketBoundaryAndTheNextWriteSucceeds) {
  const StopCase& c = GetParam();
  radio_sim::SimConfig config = radio_sim::DefaultConfig();
  config.listenSpeed = static_cast<unsigned>(c.listenSpeed);
  SimRadio& radio = MakeRadio(config);
  RecordingObserver observer;
  observer.onEvent = [&](const std::string& event) {
    if (event == c.stopAt) dlg_.RequestStop();
  };
  for (int i = 0; i < c.boxesBefore + 2; ++i) backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg& dlg) {
        if (c.preloadLowArea) PreloadLowArea();
        dlg.SetObserver(&observer);
      },
      {[&](CZR7081_UpdaterDlg& dlg) {
         EXPECT_FALSE(last_.succeeded);
         EXPECT_TRUE(last_.interrupted);
         EXPECT_EQ(last_.erased, c.erased);
         EXPECT_TRUE(last_.cause.starts_with("interrupted " + c.place)) << last_.cause;
         EXPECT_FALSE(dev_->IsOpen()) << "the port is closed";
         const auto boxes = Boxes();
         EXPECT_EQ(static_cast<int>(boxes.size()), c.boxesBefore);
         if (!c.lastBox.empty() && !boxes.empty()) {
           EXPECT_TRUE(boxes.back().starts_with(c.lastBox)) << boxes.back();
         }
         EXPECT_EQ(radio.Count("end -> ACK"), c.endSent ? 1 : 0) << radio.LogText();
         dlg.ResetStop();
         observer.onEvent = nullptr;
       },
       [&](CZR7081_UpdaterDlg&) { EXPECT_TRUE(last_.succeeded) << radio.LogText(); }});
  EXPECT_EQ(FirstFlashDifference(), -1);
}

// A stop after the first erase shows no error box: the operator stopped, the cable is fine.
const std::string kQuestionBox = "box Vortane Updater:  Please confirm the version change: ";

INSTANTIATE_TEST_SUITE_P(
    Phases, WriteStopTest,
    ::testing::Values(StopCase{"DuringTheSpeedHunt", "connecting 19200", 4800, false, 0, "", false, false,
                               "while connecting at 19200 baud; nothing was written to the radio"},
                      StopCase{"AtTheQuestion", "confirming", 9600, false, 2, kCanceledBox, true, false,
                               "before anything was erased; the radio was told to end (0x45) and keeps its firmware"},
                      StopCase{
                          "DuringTheErase", "erasing middle and high areas", 9600, true, 1, kQuestionBox, false, true,
                          "during the erase of the middle and high areas, after block 0x01FE00; the radio is waiting"},
                      StopCase{"DuringTheFirstLowErase", "erasing first low block", 9600, false, 1, kQuestionBox, false,
                               true, "while the radio restarted; the radio is waiting"},
                      StopCase{"DuringTheTransfer", "writing-high high area", 9600, true, 1, kQuestionBox, false, true,
                               "during the high area, record 1 of "}),
    [](const ::testing::TestParamInfo<StopCase>& p) { return std::string(p.param.name); });

// The stop comes on the worker's thread, after a record's answer, as a signal would come at any time.
TEST_F(WriteTest, AStopDuringATransferEndsItAfterTheRecordInFlight) {
  SimRadio& radio = MakeRadio();
  RecordingObserver observer;
  int progressEvents = 0;
  observer.onEvent = [&](const std::string& event) {
    if (event == "progress" && ++progressEvents == 30) dlg_.RequestStop();
  };
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg& dlg) {
        PreloadLowArea();
        dlg.SetObserver(&observer);
      },
      {[&](CZR7081_UpdaterDlg& dlg) {
        EXPECT_TRUE(last_.interrupted);
        // Progress event 1 opens the middle area; 29 records were answered when the stop came.
        const std::string expected = "interrupted during the middle area, record 29 of " +
                                     std::to_string(dlg.m_midArea.size()) + " at " +
                                     update::Address(dlg.m_midArea[28].address) +
                                     "; the radio is waiting in its boot loader - run the same write again";
        EXPECT_EQ(last_.cause, expected);
      }});
  EXPECT_EQ(radio.Count("record"), 29) << "not one packet after the record in flight";
  EXPECT_EQ(radio.Count("end"), 0);
}

}  // namespace

// A stop at the question after an interrupted erase: the stop line must not promise firmware the earlier
// Write already erased.
TEST_F(WriteTest, AStopAtTheQuestionAfterAnEraseSaysTheFirmwareIsNotWhole) {
  MakeRadio();
  RecordingObserver observer;
  std::string stopAt = "erasing middle and high areas";
  observer.onEvent = [&](const std::string& event) {
    if (event == stopAt) dlg_.RequestStop();
  };
  for (int i = 0; i < 8; ++i) backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg& dlg) {
        PreloadLowArea();
        dlg.SetObserver(&observer);
      },
      {[&](CZR7081_UpdaterDlg& dlg) {
         EXPECT_TRUE(last_.erased);
         dlg.ResetStop();
         stopAt = "confirming";
       },
       [&](CZR7081_UpdaterDlg& dlg) {
         EXPECT_TRUE(last_.interrupted);
         EXPECT_FALSE(last_.erased);
         EXPECT_EQ(last_.cause.find("keeps its firmware"), std::string::npos) << last_.cause;
         EXPECT_NE(last_.cause.find("an earlier write erased part of its firmware - run the same write again"),
                   std::string::npos)
             << last_.cause;
         dlg.ResetStop();
         stopAt.clear();
       },
       [&](CZR7081_UpdaterDlg&) { EXPECT_TRUE(last_.succeeded); }});
  EXPECT_EQ(FirstFlashDifference(), -1);
}
