// The Write command end to end in memory: both update paths against the simulated loader, every failure
// ending in its one box with the port closed and the controls enabled, and a second Write that succeeds.
#include <algorithm>
#include <string>

#include "tests/update/write_fixture.h"
#include "update/version_check.h"
#include "update/write_texts.h"

namespace {

// Each test queues the answers for the boxes it expects, builds a simulated radio and runs the
// dialog through its script. Checks that need a live dialog run in the callback after each Write;
// the radio's log, the box log and the flash are read once the dialog has ended. The radio's log
// gives the order and number of commands, and the flash comparison shows whether the image really
// arrived. The question's text is kept as a prefix because the versions follow it, while the other
// boxes are whole log lines including the answer.
const std::string kQuestionBox = "box Vortane Updater:  Please confirm the version change: ";
const std::string kCompletedBox = "box Updater for HLX-520: Writing completed. [OK,INFORMATION] -> OK";
const std::string kGenericBox = std::string("box Error: ") + update::kGenericErrorText + " [OK,STOP] -> OK";

int CountOf(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// What every Write leaves behind, whatever its outcome.
void ExpectIdleAfterWrite(CZR7081_UpdaterDlg& dlg, platform::FakeSerialDevice& dev) {
  EXPECT_FALSE(dev.IsOpen()) << "the port is closed at the end of every Write";
  // The link keeps its own open flag beside the device's state, so both must say closed or the
  // next Write would start from a wrong view of the port.
  EXPECT_EQ(radio_link::TheLink().m_bOpen, 0);
  for (int id : {res::IDC_WRITE, ui::IDCANCEL, res::IDC_COMBO_PORT}) {
    EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(dlg.m_hWnd, id))) << "control " << id;
  }
  EXPECT_TRUE(ui::GetWindowState(dlg.m_hWnd)->closeItemEnabled);
  EXPECT_EQ(dlg.m_progress.GetPos(), 0) << "the bar is emptied";
}

}  // namespace

TEST_F(WriteTest, EqualBootIdentityRunsTheMainUpdateOnly) {
  SimRadio& radio = MakeRadio();
  // Answers are used in the order they are queued, so the question's answer has to come before the
  // closing box's.
  backend_.AnswerBox(ui::IDOK);  // the question
  backend_.AnswerBox(ui::IDOK);  // "Writing completed."
  RunWrites([&](CZR7081_UpdaterDlg&) { PreloadLowArea(); },
            {[&](CZR7081_UpdaterDlg& dlg) {
              EXPECT_TRUE(last_.succeeded);
              EXPECT_EQ(dlg.m_bootIdSame, 1);
              ExpectIdleAfterWrite(dlg, *dev_);
            }});
  const auto commands = radio.Commands();
  // Blocks are 0x200 bytes: 0x004000 to 0x01FFFF is 0x1C000 bytes, and 0x1C000 / 0x200 = 224. The
  // checks below pin both ends of that range, 0x01FE00 and 0x004000, and the block just under it,
  // 0x003E00.
  EXPECT_EQ(CountOf(commands, "erase"), 224);
  EXPECT_EQ(CountOf(commands, "wake"), 1) << "no re-synchronisation";
  EXPECT_EQ(CountOf(commands, "check"), 4) << "the low area before and after the erases, the middle, the high";
  EXPECT_EQ(CountOf(commands, "end"), 1);
  EXPECT_EQ(radio.Count("erase 0x01FE00"), 1);
  EXPECT_EQ(radio.Count("erase 0x004000"), 1);
  EXPECT_EQ(radio.Count("erase 0x003E00"), 0) << "the low area is left alone";
  EXPECT_EQ(radio.Count("-> NAK"), 0) << radio.LogText();
  EXPECT_EQ(clock_.SleptMs(), 0u) << "no pauses";
  // The comparison starts at the low area by default, so it also shows that the area this update
  // skips still matches the image.
  EXPECT_EQ(FirstFlashDifference(), -1);
  EXPECT_TRUE(backend_.Logged(kCompletedBox));
  EXPECT_EQ(Boxes().size(), 2u);

  // The order on the line: the radio's checks, the low area's check, the erases, the records of the middle
  // area then the high area, the area checks of the middle, high and low areas, the end.
  const std::vector<std::string> head(commands.begin(), commands.begin() + 10);
  EXPECT_EQ(head, (std::vector<std::string>{"wake", "sync", "identify", "seed", "bootid", "ack", "version", "ack",
                                            "check", "erase"}));
  const auto firstRecord = std::find(commands.begin(), commands.end(), "record");
  // The total above is 224 as well, so finding all 224 ahead of the first record leaves none to
  // come later.
  EXPECT_EQ(std::count(commands.begin(), firstRecord, "erase"), 224) << "every erase precedes the records";
  EXPECT_EQ(std::vector<std::string>(commands.end() - 4, commands.end()),
            (std::vector<std::string>{"check", "check", "check", "end"}));
  EXPECT_EQ(radio.Count("check 0x000400 0x003FFF"), 2);
  EXPECT_EQ(radio.Count("check 0x004000 0x007FFF"), 1);
  EXPECT_EQ(radio.Count("check 0x008000 0x01FFFF"), 1);
  const auto lastChecks = radio.Log().end() - 4;
  // Counting from the fourth line from the end, offset 0 is the middle check, 1 the high check, 2
  // the low check and 3 the end command.
  EXPECT_NE(lastChecks->find("check 0x004000"), std::string::npos);
  EXPECT_NE((lastChecks + 2)->find("check 0x000400"), std::string::npos) << "the low area is checked last";
}

TEST_F(WriteTest, DifferentBootIdentityRunsTheFullUpdateWithTwoRestarts) {
  SimRadio& radio = MakeRadio();  // blank flash: boot identity 0xFF, never equal
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites(nullptr, {[&](CZR7081_UpdaterDlg& dlg) {
              EXPECT_TRUE(last_.succeeded);
              EXPECT_EQ(dlg.m_bootIdSame, 0);
              ExpectIdleAfterWrite(dlg, *dev_);
            }});
  const auto commands = radio.Commands();
  // The low area, 0x000400 to 0x003FFF, is 0x3C00 bytes or 30 blocks, and the middle and high
  // areas make 224. The extra one is the separate erase of the first low block, which restarts the
  // loader before the low area is erased as a whole.
  EXPECT_EQ(CountOf(commands, "erase"), 1 + 30 + 224);
  EXPECT_EQ(CountOf(commands, "wake"), 3) << "two re-synchronisations";
  EXPECT_EQ(CountOf(commands, "identify"), 3);
  EXPECT_EQ(CountOf(commands, "check"), 4) << "low; then middle, high and low again after the main erases";
  // The first end closes the low area's session and brings the second restart; the other closes
  // the main session. The first restart comes from the erase checked below, not from an end.
  EXPECT_EQ(CountOf(commands, "end"), 2);
  EXPECT_EQ(radio.Count("erase 0x000400 -> ACK, restart"), 1);
  EXPECT_EQ(radio.Count("check 0x000400 0x003FFF"), 2);
  EXPECT_EQ(std::vector<std::string>(commands.end() - 4, commands.end()),
            (std::vector<std::string>{"check", "check", "check", "end"}));
  // The last entry is the end command, so the one before it must be the low area's check.
  EXPECT_NE(radio.Log()[radio.Log().size() - 2].find("check 0x000400"), std::string::npos);
  EXPECT_EQ(radio.Count("-> NAK"), 0) << radio.LogText();
  // The pauses pass on the virtual clock, so the sum can be compared exactly and the test doesn't
  // really wait.
  EXPECT_EQ(clock_.SleptMs(), 3000u) << "two pauses of 1500 ms";
  EXPECT_EQ(FirstFlashDifference(), -1);
  EXPECT_TRUE(backend_.Logged(kCompletedBox));
}

TEST_F(WriteTest, CancelAtTheConfirmationEndsTheLoaderAndShowsNoErrorBox) {
  SimRadio& radio = MakeRadio();
  backend_.AnswerBox(ui::IDCANCEL);  // the question
  backend_.AnswerBox(ui::IDOK);      // "Operation has been canceled"
  RunWrites(nullptr, {[&](CZR7081_UpdaterDlg& dlg) {
              EXPECT_EQ(last_.result, radio_link::ERR_CANCELED);
              EXPECT_FALSE(last_.succeeded);
              ExpectIdleAfterWrite(dlg, *dev_);
            }});
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0].starts_with(kQuestionBox));
  EXPECT_EQ(boxes[1], "box Vortane Updater: Operation has been canceled [OK,WARNING] -> OK");
  // Nothing has been erased at this point, yet the loader is still told to end before the port
  // closes.
  EXPECT_EQ(radio.Commands().back(), "end");
  EXPECT_EQ(radio.Count("erase"), 0);
}

TEST_F(WriteTest, TheQuestionShowsBothVersions) {
  radio_sim::SimConfig config = radio_sim::DefaultConfig();
  // The record carries 13 characters, but the box is expected to show only the first eight,
  // E0.99.01.
  config.version = radio_sim::TextRecord("E0.99.01-long");
  MakeRadio(config);
  backend_.AnswerBox(ui::IDCANCEL);
  backend_.AnswerBox(ui::IDOK);
  // The callback is empty because the box log and the dialog object both outlive the run and can
  // be read afterwards.
  RunWrites(nullptr, {[](CZR7081_UpdaterDlg&) {}});
  const std::string image = update::ImageVersionText(dlg_.m_imageVersion);
  EXPECT_EQ(Boxes().at(0), kQuestionBox + "\n Ver. E0.99.01 -> Ver. " + image +
                               "\nDo you want to continue? [OKCANCEL,WARNING] -> CANCEL");
}

// A fault that fires once (or that `between` lifts): the first Write ends in `box`, the second succeeds.
struct FailureCase {
  // Also becomes the last part of the test's name, so it must be unique and hold only characters
  // googletest accepts there.
  const char* name;
  std::function<void(radio_sim::SimConfig&)> configure;
  // May be ERR_NONE for a Write that failed: a refused record or an unanswered erase leaves no
  // code. That is why the test checks succeeded separately.
  int result;
  std::string box;
  bool preloadLowArea;  // main update instead of full
  bool asked;           // the question was shown before the failure
  bool endSent;         // 0x45 was the last command before the port was closed
  // Runs after the first Write's checks and before the second Write, for a fault that would
  // otherwise remain.
  std::function<void(CZR7081_UpdaterDlg&)> between = nullptr;
};

// Googletest finds this by the parameter's type and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFailureTest : public WriteTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFailureTest, EndsInOneBoxAndASecondWriteSucceeds) {
  const FailureCase& c = GetParam();
  radio_sim::SimConfig config = radio_sim::DefaultConfig();
  c.configure(config);
  SimRadio& radio = MakeRadio(config);
  // One answer is queued per expected box: four when the first Write reaches the question, three
  // when it fails earlier.
  if (c.asked) backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);  // the closing box
  backend_.AnswerBox(ui::IDOK);  // second Write: the question
  backend_.AnswerBox(ui::IDOK);  // "Writing completed."
  // Takes the log's length after the first Write, so that growth beyond it proves the second Write
  // talked to the radio.
  std::size_t endsBefore = 0;
  RunWrites([&](CZR7081_UpdaterDlg&) { if (c.preloadLowArea) PreloadLowArea(); },
            {[&](CZR7081_UpdaterDlg& dlg) {
               EXPECT_FALSE(last_.succeeded);
               EXPECT_EQ(last_.result, c.result);
               ExpectIdleAfterWrite(dlg, *dev_);
               const auto boxes = Boxes();
               // Guards the back() below. A failed ASSERT leaves only this callback, so the second
               // Write still runs, but without the case's between step.
               ASSERT_FALSE(boxes.empty());
               EXPECT_EQ(boxes.back(), c.box);
               EXPECT_EQ(boxes.size(), c.asked ? 2u : 1u) << "exactly one closing box";
               const auto commands = radio.Commands();
               // With no command logged the left side is false, which matches a case that expects
               // no end.
               EXPECT_EQ(!commands.empty() && commands.back() == "end", c.endSent) << radio.LogText();
               endsBefore = radio.Log().size();
               if (c.between) c.between(dlg);
             },
             [&](CZR7081_UpdaterDlg& dlg) {
               EXPECT_TRUE(last_.succeeded) << radio.LogText();
               ExpectIdleAfterWrite(dlg, *dev_);
             }});
  EXPECT_GT(radio.Log().size(), endsBefore);
  EXPECT_EQ(Boxes().back(), kCompletedBox);
  EXPECT_EQ(FirstFlashDifference(), -1) << "the second Write repairs the flash";
}

const std::string kModelBox = std::string("box Error: ") + update::kModelErrorText + " [OK,STOP] -> OK";

// The three flags are preloadLowArea, asked and endSent. SilenceMidTransfer lets 9 + 224 + 20 =
// 253 commands through: the nine up to the low area's check, all erases and 20 records, so the
// 21st record gets no answer. BadAnswerToTheFinalEnd preloads the low area because a main update
// sends a single end, whereas a full update sends one earlier too. WrongModel and
// ShortIdentification fail before the question, so they expect one box.
INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFailureTest,
    ::testing::Values(
        // The second Write passes because the hidden level then accepts the other family.
        FailureCase{"WrongModel",
                    [](radio_sim::SimConfig& c) { c.identity = radio_sim::MakeIdentity("PZR7190D", "520000123456"); },
                    radio_link::ERR_MODEL, kModelBox, false, false, false, [](CZR7081_UpdaterDlg& d) { d.m_hiddenLevel = 2; }},
        FailureCase{"NakOfARecord", [](radio_sim::SimConfig& c) { c.faults.nakRecord = 7; }, radio_link::ERR_NONE, kGenericBox,
                    false, true, false},
        // Commands 1-9 are wake, sync, identify, seed, bootid, ack, version, ack and the low area's check: the
        // first erase goes unanswered.
        FailureCase{"UnacknowledgedErase", [](radio_sim::SimConfig& c) { c.faults.silentAfter = 9; }, radio_link::ERR_NONE,
                    kGenericBox, true, true, false},
        FailureCase{"SilenceMidTransfer", [](radio_sim::SimConfig& c) { c.faults.silentAfter = 9 + 224 + 20; },
                    radio_link::ERR_NONE, kGenericBox, true, true, false},
        FailureCase{"BadAnswerToTheFinalEnd", [](radio_sim::SimConfig& c) { c.faults.badEnd = 1; }, radio_link::ERR_RESPONSE,
                    kGenericBox, true, true, true},
        FailureCase{"ShortIdentification", [](radio_sim::SimConfig& c) { c.faults.shortId = 1; }, radio_link::ERR_RESPONSE,
                    kGenericBox, false, false, false}),
    [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(WriteTest, NoRadioFailsTheSynchronisationWithTheGenericText) {
  SimRadio& radio = MakeRadio();
  radio.SetConnected(false);
  backend_.AnswerBox(ui::IDOK);
  RunWrites(nullptr, {[&](CZR7081_UpdaterDlg& dlg) {
              EXPECT_EQ(last_.result, radio_link::ERR_SYNC);
              ExpectIdleAfterWrite(dlg, *dev_);
            }});
  // Comparing the whole list also proves that the question never appeared.
  EXPECT_EQ(Boxes(), std::vector<std::string>{kGenericBox});
}

TEST_F(WriteTest, APortThatCannotBeOpenedSendsNothing) {
  MakeRadio();
  backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg&) {
        // The link is closed first so that Write has to open the port itself and meets the failure
        // set up on the next line.
        radio_link::TheLink().SetOpen(0);
        dev_->FailOpen(platform::SerialError::kBusy);
      },
      {[&](CZR7081_UpdaterDlg& dlg) {
        EXPECT_EQ(last_.result, radio_link::ERR_PORT_OPEN);
        ExpectIdleAfterWrite(dlg, *dev_);
      }});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"box Error: The COM port cannot be opened. [OK,STOP] -> OK"});
  EXPECT_TRUE(dev_->Wire().empty());
}

TEST_F(WriteTest, AWorkerThatCannotStartFailsItsStepWithoutACode) {
  MakeRadio();
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg&) {
        PreloadLowArea();
        // Set once the dialog is up, so the single failing start falls within the Write. The
        // question is still answered first, which is why two answers are queued.
        ui::FailNextThreadStarts(1);
      },
      {[&](CZR7081_UpdaterDlg& dlg) {
        // No code is set here, so only succeeded tells this outcome from a good one.
        EXPECT_EQ(last_.result, radio_link::ERR_NONE);
        EXPECT_FALSE(last_.succeeded);
        ExpectIdleAfterWrite(dlg, *dev_);
      }});
  EXPECT_EQ(Boxes().back(), kGenericBox);
  EXPECT_EQ(radio_->Count("record"), 0);
}

TEST_F(WriteTest, ARadioIgnoringTheBootIdentityQueryGetsTheFullUpdate) {
  radio_sim::SimConfig config = radio_sim::DefaultConfig();
  config.bootIdSource = radio_sim::RecordSource::kNoAnswer;
  SimRadio& radio = MakeRadio(config);
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  // The flash is made to match the image on purpose: the missing answer is then the only reason
  // left for the full update.
  RunWrites([&](CZR7081_UpdaterDlg&) { PreloadLowArea(); },
            {[&](CZR7081_UpdaterDlg& dlg) {
              EXPECT_TRUE(last_.succeeded);
              EXPECT_EQ(dlg.m_bootIdSame, 0);
            }});
  EXPECT_EQ(radio.Count("erase"), 1 + 30 + 224);
  EXPECT_EQ(FirstFlashDifference(), -1);
}

TEST_F(WriteTest, PlainLinkAndOneStopBitReachTheLinkAtTheWrite) {
  SimRadio& radio = MakeRadio();
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg& dlg) {
        PreloadLowArea();
        // Changed while the dialog is already running, so the test passes only if Write takes the
        // settings over when it starts.
        dlg.m_settings.plainLink = 1;
        dlg.m_settings.stopBits = 1;
      },
      {[&](CZR7081_UpdaterDlg&) { EXPECT_TRUE(last_.succeeded); }});
  EXPECT_EQ(radio.Count("seed 0x00 key 0x00"), 1);
  const auto history = dev_->SettingsHistory();
  ASSERT_FALSE(history.empty());
  // The fixture sets the link to 9600 baud and two stop bits, so the last settings applied must
  // differ from it in both.
  EXPECT_EQ(history.back().baud, 19200u);
  EXPECT_EQ(history.back().StopBits(), 1);
}

TEST_F(WriteTest, TheScrambledLinkTakesItsSeedFromTheClock) {
  SimRadio& radio = MakeRadio();
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites([&](CZR7081_UpdaterDlg&) { PreloadLowArea(); },
            {[&](CZR7081_UpdaterDlg&) { EXPECT_TRUE(last_.succeeded); }});
  // The fixture's clock starts at 10:17:25, which gives 17 + 25 = 42.
  EXPECT_EQ(radio.Count("seed 0x00"), 0) << "minute plus second of the clock, never 0 here";
  // Shows that a seed was sent at all; otherwise the zero count above would prove nothing.
  EXPECT_EQ(radio.Count("seed "), 1) << radio.LogText();
  EXPECT_EQ(dev_->SettingsHistory().back().StopBits(), 2);
}

TEST_F(WriteTest, ThePressOfWriteRunsTheWholeWrite) {
  MakeRadio();
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  // Goes through the button rather than calling Write directly, so last_ is not filled in and the
  // outcome is read from the box and the flash.
  backend_.Call([&] { PreloadLowArea(); }).Click(res::IDC_WRITE).Call([&] { ExpectIdleAfterWrite(dlg_, *dev_); });
  // As in RunWrites, this is the result expected when the script has run to its end, not a sign of
  // a failed Write.
  EXPECT_EQ(dlg_.DoModal(), ui::kModalFailed);
  ui::WaitForThreads();
  EXPECT_TRUE(backend_.Logged(kCompletedBox));
  EXPECT_EQ(FirstFlashDifference(), -1);
}
