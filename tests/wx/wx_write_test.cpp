// A whole Write on real windows against the simulated radio, its terminal pinned to a COM number; and the
// window during a speed hunt on a port where nothing answers, repainted while it waits.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

// What the screen shows where a window is, as the X server holds it (ImageMagick's import reads it back):
// the pixels, not the toolkit's idea of the window.
std::string ScreenPixels(ui::HWND window) {
  wxWindow* native = ui::wx::WxInternals::NativeWindow(Wx().Backend(), window);
  if (native == nullptr) return {};
  const wxRect r = native->GetScreenRect();
  const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                              "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage ppm:-";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string pixels;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) pixels.append(buffer, n);
  ::pclose(pipe);
  return pixels;
}

// Nothing answers on the port, so the Write hunts through every speed (about 19 s) on the UI thread, which
// takes no input meanwhile. The window still repaints: the screen shows the Write button as the locked
// controls draw it, not as it was when it was clicked.
TEST_F(WxWrite, RepaintsTheLockedWindowDuringTheSpeedHunt) {
  test_pty::Pty silent;
  ASSERT_TRUE(silent.Ok());
  const std::string pin = "HLX520_COM" + std::to_string(kComNumber);
  ::setenv(pin.c_str(), silent.Path().c_str(), 1);

  std::string beforeClick;
  std::string duringHunt;
  std::string underErrorBox;  // the box's own loop repaints the locked window in any case
  answer = [&](const ui::wx::BoxRecord&) {
    underErrorBox = ScreenPixels(ui::GetDlgItem(MainHwnd(), res::IDC_WRITE));
    return ui::IDOK;
  };
  int repaints = 0;
  bool lockedAtEveryRepaint = true;
  bool boxDuringHunt = false;
  Wx().SetRepaintWatcher([&] {
    ++repaints;
    lockedAtEveryRepaint = lockedAtEveryRepaint && !View(MainHwnd(), res::IDC_WRITE).enabled &&
                           !View(MainHwnd(), ui::IDCANCEL).enabled;
    boxDuringHunt = boxDuringHunt || ui::wx::WxInternals::OpenMessageBox(Wx().Backend()) != nullptr;
    // A few seconds into the hunt, at its third speed or so.
    if (repaints == 15) duringHunt = ScreenPixels(ui::GetDlgItem(MainHwnd(), res::IDC_WRITE));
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
  EXPECT_TRUE(underErrorBox != beforeClick) << "the screen shows a locked Write button differently";
  EXPECT_TRUE(duringHunt != beforeClick) << "the screen still shows the Write button as it was before the click";
}

}  // namespace
