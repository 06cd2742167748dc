// A whole Write on real windows against the simulated radio, its terminal pinned to a COM number.
#include <fcntl.h>

#include <cstdlib>

#include "testing/sim/sim_process.h"
#include "tests/wx/wx_fixture.h"
#include "update/write_texts.h"

namespace {
using namespace std::chrono_literals;

constexpr int kComNumber = 19;

class WxWrite : public WxUpdaterTest {};

TEST_F(WxWrite, WritesTheImageWithTheBarMovingAndReportsCompletion) {
  radio_sim::SimProcess sim;
  const std::string path = sim.StartForTerminal(HLX520_RADIO_SIM, {});
  ASSERT_FALSE(path.empty());
  const std::string pin = "HLX520_COM" + std::to_string(kComNumber);
  ::setenv(pin.c_str(), path.c_str(), 1);

  int confirmations = 0;
  answer = [&](const ui::wx::BoxRecord& box) {
    confirmations += box.caption == update::kConfirmCaption;
    return ui::IDOK;
  };
  int highestBar = 0;
  bool controlsLocked = false;
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([] {
    const auto items = View(MainHwnd(), res::IDC_COMBO_PORT).items;
    int index = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == std::to_string(kComNumber)) index = static_cast<int>(i);
    ASSERT_GE(index, 0) << "the pinned port is listed";
    EXPECT_TRUE(Wx().NativeSelect(MainHwnd(), res::IDC_COMBO_PORT, index));
  });
  Wx().Then([] { EXPECT_TRUE(Wx().NativeClick(MainHwnd(), res::IDC_WRITE)); })
      .WaitUntil(
          [&] {
            const auto bar = View(MainHwnd(), res::IDC_PROGRESS);
            highestBar = std::max(highestBar, bar.value);
            controlsLocked = controlsLocked || !View(MainHwnd(), ui::IDCANCEL).enabled;
            return BoxShown(update::kCompletedCaption, update::kCompletedText);
          },
          240s, "\"Writing completed.\"")
      .WaitUntil(MainReady, 10s, "the controls back")
      .Then([] {
        EXPECT_EQ(View(MainHwnd(), res::IDC_PROGRESS).value, 0) << "the bar is emptied at the end";
        Wx().NativeClick(MainHwnd(), ui::IDCANCEL);
      });

  EXPECT_EQ(RunUpdater({"hlx520-updater"}), 0);
  ::unsetenv(pin.c_str());
  EXPECT_GT(highestBar, 0) << "the bar moved during the transfer";
  EXPECT_TRUE(controlsLocked);
  EXPECT_EQ(confirmations, 1);
}

}  // namespace
