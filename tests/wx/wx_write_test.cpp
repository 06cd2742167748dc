// A whole Write on real windows against the simulated radio, its terminal pinned to a COM number; and the
// window during a speed hunt on a port where nothing answers, repainted while it waits.
#include <fcntl.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <cstdlib>

#include "testing/platform/pty.h"
#include "testing/sim/sim_process.h"
#include "tests/wx/wx_fixture.h"
#include "ui/wx/wx_impl.h"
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

// What the screen shows where a window is, read back from the X server: the pixels, not the toolkit's state.
std::vector<unsigned char> ScreenPixels(ui::HWND window) {
  wxWindow* native = ui::wx::WxInternals::NativeWindow(Wx().Backend(), window);
  if (native == nullptr) return {};
  const wxRect r = native->GetScreenRect();
  wxBitmap picture(r.GetSize(), 24);
  {
    wxMemoryDC memory(picture);
    wxScreenDC screen;
    memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  }
  const wxImage image = picture.ConvertToImage();
  return {image.GetData(), image.GetData() + static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 3};
}

// Nothing answers on the port, so the Write hunts through every speed (about 19 s) on the UI thread, which
// takes no input meanwhile. The window still repaints: the screen shows the Write button as the locked
// controls draw it, not as it was when it was clicked.
TEST_F(WxWrite, RepaintsTheLockedWindowDuringTheSpeedHunt) {
  test_pty::Pty silent;
  ASSERT_TRUE(silent.Ok());
  const std::string pin = "HLX520_COM" + std::to_string(kComNumber);
  ::setenv(pin.c_str(), silent.Path().c_str(), 1);

  std::vector<unsigned char> beforeClick;
  std::vector<unsigned char> duringHunt;
  int repaints = 0;
  bool lockedAtEveryRepaint = true;
  bool boxDuringHunt = false;
  Wx().SetRepaintWatcher([&] {
    ++repaints;
    lockedAtEveryRepaint = lockedAtEveryRepaint && !View(MainHwnd(), res::IDC_WRITE).enabled &&
                           !View(MainHwnd(), ui::IDCANCEL).enabled;
    boxDuringHunt = boxDuringHunt || ui::wx::WxInternals::OpenMessageBox(Wx().Backend()) != nullptr;
    duringHunt = ScreenPixels(ui::GetDlgItem(MainHwnd(), res::IDC_WRITE));
  });
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([] {
    const auto items = View(MainHwnd(), res::IDC_COMBO_PORT).items;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == std::to_string(kComNumber)) Wx().NativeSelect(MainHwnd(), res::IDC_COMBO_PORT, static_cast<int>(i));
  });
  Wx().Pause(700ms, "the first drawing")
      .Then([&] {
        beforeClick = ScreenPixels(ui::GetDlgItem(MainHwnd(), res::IDC_WRITE));
        EXPECT_TRUE(Wx().NativeClick(MainHwnd(), res::IDC_WRITE));
      })
      .WaitUntil(
          [&] {
            for (std::size_t i = boxesBefore_; i < Wx().Boxes().size(); ++i)
              if (Wx().Boxes()[i].caption == update::kErrorCaption) return true;
            return false;
          },
          120s, "the error box of the failed hunt")
      .WaitUntil(MainReady, 10s, "the controls back")
      .Then([] { Wx().NativeClick(MainHwnd(), ui::IDCANCEL); });

  EXPECT_EQ(RunUpdater({"hlx520-updater"}), 0);
  Wx().SetRepaintWatcher(nullptr);
  ::unsetenv(pin.c_str());
  EXPECT_GT(repaints, 10) << "the hunt's reads and pauses repaint the window";
  EXPECT_TRUE(lockedAtEveryRepaint);
  EXPECT_FALSE(boxDuringHunt);
  ASSERT_FALSE(beforeClick.empty());
  ASSERT_EQ(duringHunt.size(), beforeClick.size());
  EXPECT_NE(duringHunt, beforeClick) << "the screen still shows the Write button as it was before the click";
}

}  // namespace
