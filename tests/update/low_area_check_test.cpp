// The low area's checks around the main erases: a bit error in an erase command's address can move an
// erase of the main areas into the low area, which the middle and high checks cannot see. Such a Write must
// fail, and the next one must rewrite the low area whatever the boot identities say.
#include <algorithm>
#include <iterator>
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

// A radio whose boot identity equals the image's but whose low area is not the image's: a low area damaged
// by an earlier Write, or a bit error that made the radio's boot identity answer equal the image's. The main
// update's first check of the low area is refused before anything is erased, and the same Write takes the
// full update; the command line's --full takes it from the start.
enum class LowArea { kDamaged, kBlankBehindFlippedIdentity };

struct DifferingLowCase {
  const char* name;
  LowArea low;
  bool full;  // --full
  int checks;
  int refusals;
};

void PrintTo(const DifferingLowCase& c, std::ostream* os) { *os << c.name; }

class DifferingLowAreaTest : public WriteTest, public ::testing::WithParamInterface<DifferingLowCase> {};

TEST_P(DifferingLowAreaTest, CompletesWithTheImagesLowArea) {
  const DifferingLowCase& c = GetParam();
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg& dlg) {
        radio_sim::SimConfig config = radio_sim::DefaultConfig();
        if (c.low == LowArea::kBlankBehindFlippedIdentity) {
          config.bootIdSource = radio_sim::RecordSource::kFixed;
          std::copy(std::begin(dlg.m_imageBootId), std::end(dlg.m_imageBootId), config.bootId.begin());
        }
        MakeRadio(config);
        if (c.low == LowArea::kDamaged) {
          PreloadLowArea();
          radio_->Flash().MutableBytes()[0x000500] ^= 0x01;
        }
        dlg.m_fullUpdateNext = c.full ? 1 : 0;
      },
      {[&](CZR7081_UpdaterDlg& dlg) {
        EXPECT_TRUE(last_.succeeded) << radio_->LogText();
        EXPECT_TRUE(last_.cause.empty()) << last_.cause;
        EXPECT_EQ(last_.result, radio_link::ERR_NONE);
        EXPECT_EQ(dlg.m_bootIdSame, 1);
        EXPECT_EQ(dlg.m_fullUpdateNext, 0);
      }});
  EXPECT_EQ(radio_->Count("erase"), 1 + 30 + 224) << "the full update";
  EXPECT_EQ(radio_->Count("check"), c.checks);
  EXPECT_EQ(radio_->Count("-> NAK"), c.refusals) << radio_->LogText();
  EXPECT_EQ(FirstFlashDifference(), -1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Boxes().front(), kCompletedBox})) << "the question, then one box";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DifferingLowAreaTest,
    ::testing::Values(DifferingLowCase{"DamagedLowAreaTakesTheFullUpdate", LowArea::kDamaged, false, 5, 1},
                      DifferingLowCase{"FlippedBootIdentityTakesTheFullUpdate", LowArea::kBlankBehindFlippedIdentity,
                                       false, 5, 1},
                      DifferingLowCase{"FullFlagRewritesIt", LowArea::kDamaged, true, 4, 0}),
    [](const ::testing::TestParamInfo<DifferingLowCase>& p) { return std::string(p.param.name); });

}  // namespace
