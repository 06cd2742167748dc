// What a Write tells its observer: the stages in the order the line sees them for both update paths, the
// radio once, and byte progress over the whole job that never goes back and ends at the job's total.
#include <string>
#include <vector>

#include "tests/update/recording_observer.h"
#include "tests/update/write_fixture.h"
#include "update/transfer.h"

namespace {

using Events = std::vector<std::string>;

const Events kMainSession = {
    "erasing middle and high areas", "writing-mid middle area", "progress", "writing-high high area", "progress",
    "checking middle area",          "checking high area",      "ending"};

Events Concat(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class WriteObserverTest : public WriteTest {
 protected:
  void RunOneWrite(bool preload) {
    MakeRadio();
    backend_.AnswerBox(ui::IDOK);
    backend_.AnswerBox(ui::IDOK);
    RunWrites(
        [&](CZR7081_UpdaterDlg& dlg) {
          if (preload) PreloadLowArea();
          dlg.SetObserver(&observer_);
        },
        {[&](CZR7081_UpdaterDlg&) { EXPECT_TRUE(last_.succeeded); }});
  }

  void ExpectProgressOver(std::uint64_t total) {
    const auto progress = observer_.ProgressEvents();
    ASSERT_FALSE(progress.empty());
    std::uint64_t last = 0;
    for (const auto& p : progress) {
      EXPECT_EQ(p.total, total) << "one job, one total";
      EXPECT_GE(p.done, last) << "progress never goes back";
      last = p.done;
    }
    EXPECT_EQ(progress.back().done, total);
  }

  RecordingObserver observer_;
};

TEST_F(WriteObserverTest, MainUpdateStagesRadioAndProgress) {
  RunOneWrite(true);
  const Events head = {"connecting 9600", "radio", "identified PZR7190E", "confirming"};
  // A main update checks the low area before its erases and again before its end command.
  Events mainSession = kMainSession;
  mainSession.insert(mainSession.begin(), "checking low area");
  mainSession.insert(mainSession.end() - 1, "checking low area");
  EXPECT_EQ(observer_.Stages(), Concat({head, mainSession, {"closing"}}));
  ExpectProgressOver(update::AreaBytes(dlg_.m_midArea) + update::AreaBytes(dlg_.m_highArea));

  const auto radios = observer_.Radios();
  ASSERT_EQ(radios.size(), 1u);
  EXPECT_EQ(radios[0].model, "PZR7190E");
  EXPECT_EQ(radios[0].serial, "520000123456") << "bytes 32 to 43, printable, as text";
  EXPECT_EQ(radios[0].bootId, std::string(reinterpret_cast<const char*>(dlg_.m_imageBootId), 16));
  EXPECT_EQ(radios[0].version, "E1.00.00");
  EXPECT_EQ(radios[0].baud, 9600u);
}

TEST_F(WriteObserverTest, FullUpdateRunsOneBarOverAllThreeAreas) {
  RunOneWrite(false);
  const Events head = {"connecting 9600",         "radio",      "identified PZR7190E", "confirming",
                       "erasing first low block", "restarting", "connecting 9600"};
  const Events low = {"erasing low area", "writing-low low area", "progress",       "checking low area",
                      "ending",           "restarting",           "connecting 9600"};
  // The main session of a full update ends by checking the low area once more, before its end command.
  Events mainSession = kMainSession;
  mainSession.insert(mainSession.end() - 1, "checking low area");
  EXPECT_EQ(observer_.Stages(), Concat({head, low, mainSession, {"closing"}}));
  ExpectProgressOver(update::AreaBytes(dlg_.m_lowArea) + update::AreaBytes(dlg_.m_midArea) +
                     update::AreaBytes(dlg_.m_highArea));
  EXPECT_EQ(observer_.Radios().at(0).bootId, "(blank)");
}

TEST_F(WriteObserverTest, EachSpeedOfAHuntIsAStage) {
  radio_sim::SimConfig config = radio_sim::DefaultConfig();
  config.listenSpeed = 4800;
  MakeRadio(config);
  backend_.AnswerBox(ui::IDCANCEL);
  backend_.AnswerBox(ui::IDOK);
  RunWrites([&](CZR7081_UpdaterDlg& dlg) { dlg.SetObserver(&observer_); }, {[](CZR7081_UpdaterDlg&) {}});
  const Events stages = observer_.Stages();
  ASSERT_GE(stages.size(), 4u);
  EXPECT_EQ(Events(stages.begin(), stages.begin() + 4),
            (Events{"connecting 9600", "connecting 19200", "connecting 4800", "radio"}));
  EXPECT_EQ(observer_.Radios().at(0).baud, 4800u);
}

}  // namespace
