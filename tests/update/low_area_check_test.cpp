// The low area's checks around the main erases: a bit error in an erase command's address can move an
// erase of the main areas into the low area, which the middle and high checks cannot see. Such a Write must
// fail, and the next one must rewrite the low area whatever the boot identities say.
#include <string>

#include "tests/update/write_fixture.h"
#include "update/write_texts.h"

namespace {

const std::string kCompletedBox = "box Updater for HLX-520: Writing completed. [OK,INFORMATION] -> OK";
const std::string kGenericBox = std::string("box Error: ") + update::kGenericErrorText + " [OK,STOP] -> OK";

struct FlipCase {
  const char* name;
  bool preloadLowArea;  // the radio holds the image's low area: a main update
  int firstErases;      // erase commands the radio handles in the first Write
};

void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.name; }

class EraseIntoLowAreaTest : public WriteTest, public ::testing::WithParamInterface<FlipCase> {};

// The main session's erase of 0x010400 arrives as 0x000400: the radio erases the low area's first block.
TEST_P(EraseIntoLowAreaTest, FailsAndTheNextWriteRewritesTheLowArea) {
  const FlipCase& c = GetParam();
  radio_sim::SimConfig config = radio_sim::DefaultConfig();
  config.faults.flipEraseAddress = 0x010400;
  config.faults.flipEraseMask = 0x010000;
  SimRadio& radio = MakeRadio(config);
  for (int box = 0; box < 4; ++box) backend_.AnswerBox(ui::IDOK);  // question and closing box, twice
  RunWrites([&](CZR7081_UpdaterDlg&) { if (c.preloadLowArea) PreloadLowArea(); },
            {[&](CZR7081_UpdaterDlg& dlg) {
               EXPECT_FALSE(last_.succeeded) << radio.LogText();
               EXPECT_EQ(last_.result, radio_link::ERR_NONE);
               EXPECT_EQ(last_.cause, update::kLowAreaChangedCause);
               EXPECT_EQ(Boxes().back(), kGenericBox);
               EXPECT_EQ(radio.Count("erase 0x000400 (sent as 0x010400, fault) -> ACK"), 1);
               EXPECT_EQ(radio.Count("erase"), c.firstErases);
               const std::string& last = radio.Log().back();
               EXPECT_NE(last.find("check 0x000400 0x003FFF"), std::string::npos) << "no 0x45 after the low check";
               EXPECT_NE(last.find("-> NAK"), std::string::npos);
               EXPECT_EQ(FirstFlashDifference(), 0x000400);
               EXPECT_EQ(dlg.m_fullUpdateNext, 1);
               radio.ClearLog();
             },
             [&](CZR7081_UpdaterDlg& dlg) {
               EXPECT_TRUE(last_.succeeded) << radio.LogText();
               EXPECT_TRUE(last_.cause.empty());
               EXPECT_EQ(dlg.m_bootIdSame, 1) << "the boot identity survived the stray erase";
               EXPECT_EQ(radio.Count("erase"), 1 + 30 + 224) << "a full update all the same";
               EXPECT_EQ(dlg.m_fullUpdateNext, 0);
             }});
  EXPECT_EQ(Boxes().back(), kCompletedBox);
  EXPECT_EQ(FirstFlashDifference(), -1);
}

INSTANTIATE_TEST_SUITE_P(Paths, EraseIntoLowAreaTest,
                         ::testing::Values(FlipCase{"MainUpdate", true, 224},
                                           FlipCase{"FullUpdate", false, 1 + 30 + 224}),
                         [](const ::testing::TestParamInfo<FlipCase>& p) { return std::string(p.param.name); });

// A radio with the image's boot identity whose low area is not the image's: the main update checks the low
// area once, is refused, and leaves it as it is; the command line's --full rewrites it.
struct DifferingLowCase {
  const char* name;
  bool full;      // --full
  int erases;
  int checks;
  long firstDifference;
};

void PrintTo(const DifferingLowCase& c, std::ostream* os) { *os << c.name; }

class DifferingLowAreaTest : public WriteTest, public ::testing::WithParamInterface<DifferingLowCase> {};

TEST_P(DifferingLowAreaTest, CompletesWithTheLowAreaAsChosen) {
  const DifferingLowCase& c = GetParam();
  SimRadio& radio = MakeRadio();
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg& dlg) {
        PreloadLowArea();
        radio.Flash().MutableBytes()[0x000500] ^= 0x01;
        dlg.m_fullUpdateNext = c.full ? 1 : 0;
      },
      {[&](CZR7081_UpdaterDlg& dlg) {
        EXPECT_TRUE(last_.succeeded) << radio.LogText();
        EXPECT_EQ(dlg.m_bootIdSame, 1);
        EXPECT_EQ(dlg.m_fullUpdateNext, 0);
      }});
  EXPECT_EQ(radio.Count("erase"), c.erases);
  EXPECT_EQ(radio.Count("check"), c.checks);
  EXPECT_EQ(radio.Count("-> NAK"), c.full ? 0 : 1) << radio.LogText();
  EXPECT_EQ(FirstFlashDifference(), c.firstDifference);
  EXPECT_TRUE(backend_.Logged(kCompletedBox));
}

INSTANTIATE_TEST_SUITE_P(Paths, DifferingLowAreaTest,
                         ::testing::Values(DifferingLowCase{"MainUpdateLeavesIt", false, 224, 3, 0x000500},
                                           DifferingLowCase{"FullFlagRewritesIt", true, 1 + 30 + 224, 4, -1}),
                         [](const ::testing::TestParamInfo<DifferingLowCase>& p) { return std::string(p.param.name); });

}  // namespace
