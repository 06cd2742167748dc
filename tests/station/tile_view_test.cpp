// The words, colours and spoken names of a slot's tile, for each thing a slot can be doing.
#include "station/tile_view.h"

#include <gtest/gtest.h>

namespace {

using shop::batch::SlotState;
using station::Clock;
using station::SlotModel;
using station::TileView;
using station::ViewOf;

struct TileCase {
  const char* name;
  SlotModel slot;
  const char* state;
  const char* line;
  const char* spoken;
  bool big;
};

SlotModel Slot(SlotState state, std::string why = "") {
  SlotModel s;
  s.name = "left";
  s.state = state;
  s.why = std::move(why);
  return s;
}

SlotModel Written() {
  SlotModel s = Slot(SlotState::kPassed);
  s.serial = "SN000123";
  s.versionBefore = "E1.00.00";
  s.versionAfter = "E1.02.00";
  return s;
}

SlotModel Failed(const char* why, const char* failureClass) {
  SlotModel s = Slot(SlotState::kFailed, why);
  s.serial = "SN000124";
  s.failureClass = failureClass;
  return s;
}

SlotModel Connecting() {
  SlotModel s = Slot(SlotState::kWriting);
  s.total = 0;
  return s;
}

class TileViewTest : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileViewTest, SaysTheStateInWords) {
  const TileCase& c = GetParam();
  const TileView v = ViewOf(c.slot, 2, Clock::now());
  EXPECT_EQ(v.state, c.state);
  EXPECT_EQ(v.line, c.line);
  EXPECT_EQ(v.accessibleName, c.spoken);
  EXPECT_EQ(v.big, c.big);
  EXPECT_FALSE(v.advice.empty()) << "every state says what to do";
  EXPECT_NE(v.colors.text, v.colors.background);
}

INSTANTIATE_TEST_SUITE_P(
    States, TileViewTest,
    ::testing::Values(
        TileCase{"waiting", Slot(SlotState::kWaiting), "Waiting for a radio", "", "Slot 2: Waiting for a radio", false},
        TileCase{"connecting", Connecting(), "Connecting", "", "Slot 2: Connecting", false},
        TileCase{"pass", Written(), "PASS", "SN000123  E1.00.00 \u2192 E1.02.00", "Slot 2: PASS, SN000123", true},
        TileCase{"fail", Failed("line hung up", "transfer"), "FAIL", "line hung up", "Slot 2: FAIL, line hung up", true},
        TileCase{"fail_prefixed", Failed("hlx520-flash: the radio did not answer\nmore", "sync"), "FAIL",
                 "the radio did not answer", "Slot 2: FAIL, the radio did not answer", true},
        TileCase{"unplugged",
                 Slot(SlotState::kUnusable, "hlx520-flash: cannot open /dev/ttyUSB3: No such file or directory"),
                 "Cable unplugged", "cannot open /dev/ttyUSB3: No such file or directory", "Slot 2: Cable unplugged",
                 false},
        TileCase{"held", Slot(SlotState::kUnusable, "hlx520-flash: /dev/ttyUSB0 is busy: held by minicom (pid 812)"),
                 "Port held by minicom (pid 812)", "/dev/ttyUSB0 is busy: held by minicom (pid 812)",
                 "Slot 2: Port held by minicom (pid 812)", false},
        TileCase{"cannot_open", Slot(SlotState::kUnusable, "hlx520-flash: cannot open COM9: access denied"),
                 "Port cannot be used", "cannot open COM9: access denied",
                 "Slot 2: Port cannot be used, cannot open COM9: access denied", false},
        // The program that looks for radios missing is the station's trouble, not the cable's.
        TileCase{"no_program",
                 Slot(SlotState::kUnusable, "cannot start the look for a radio: hlx520-flash: No such file or directory"),
                 "Port cannot be used", "cannot start the look for a radio: hlx520-flash: No such file or directory",
                 "Slot 2: Port cannot be used, cannot start the look for a radio: hlx520-flash: No such file or "
                 "directory",
                 false}),
    [](const ::testing::TestParamInfo<TileCase>& p) { return std::string(p.param.name); });

TEST(TileViewTest, TheDoctorsVerdictStandsForThePortsOwnWords) {
  SlotModel s = Slot(SlotState::kUnusable, "hlx520-flash: cannot open COM9: access denied");
  s.verdict = "the user is not in dialout; add the user to dialout";
  const TileView v = ViewOf(s, 1, Clock::now());
  EXPECT_EQ(v.line, s.verdict);
  EXPECT_EQ(v.accessibleName, "Slot 1: Port cannot be used, " + s.verdict);
}

TEST(TileViewTest, WritingShowsThePercentAndTheTimeLeftAtThePaceSoFar) {
  const auto now = Clock::now();
  SlotModel s = Slot(SlotState::kWriting);
  s.total = 1000;
  s.done = 430;
  s.doneAtStart = 0;
  s.movingSince = now - std::chrono::seconds(26);  // 430 bytes in 26 s: 570 more take about 34.5 s
  EXPECT_EQ(ViewOf(s, 1, now).state, "Writing 43 % \u00b7 0:34 left");
  s.movingSince = now;  // no pace yet: no time is guessed
  EXPECT_EQ(ViewOf(s, 1, now).state, "Writing 43 %");
}

TEST(TileViewTest, CountsAreTheSlotsOwn) {
  SlotModel s = Slot(SlotState::kWaiting);
  s.written = 7;
  s.failed = 1;
  EXPECT_EQ(ViewOf(s, 1, Clock::now()).counts, "7 written, 1 failed");
}

TEST(TileViewTest, ClockTextHasMinutesAndTwoDigitSeconds) {
  EXPECT_EQ(station::ClockText(std::chrono::seconds(35)), "0:35");
  EXPECT_EQ(station::ClockText(std::chrono::seconds(724)), "12:04");
  EXPECT_EQ(station::ClockText(std::chrono::seconds(-3)), "0:00");
}

}  // namespace
