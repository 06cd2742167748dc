// The splash window on the scripted backend: its process-wide switch, one splash at a time, what it
// draws, its timer and its silence when the picture is missing.
#include <gtest/gtest.h>

#include "app/splash_wnd.h"
#include "resources/templates/resource_ids.h"
#include "tests/ui/fixture.h"

namespace {

// The switch, the texts and the current splash belong to the class CSplashWnd and not to a test,
// so every test sets them up anew and clears them away.
class SplashTest : public ScriptedTest {
 protected:
  void SetUp() override {
    backend.SetBitmap(res::IDB_SPLASH, ui::CSize{438, 270});  // the drawn splash picture
    CSplashWnd::EnableSplash(1);
    CSplashWnd::SetSplashTexts("HLX-520_Z_R_Updater(E1.00)", "Checking COM Port Connection.....", "three", "four",
                               "five", "six", "seven");
  }
  void TearDown() override {
    // HideSplash does nothing while the splash is switched off, and some tests end that way with a
    // window still up. It is therefore switched on, hidden and switched off again, all before the
    // base class tears down.
    CSplashWnd::EnableSplash(1);
    CSplashWnd::HideSplash();
    CSplashWnd::EnableSplash(0);
    ScriptedTest::TearDown();
  }
  std::size_t Count(const std::string& prefix) const { return backend.LogStartingWith(prefix).size(); }
};

// All seven texts are set, but the sixth is not drawn. The right-aligned lines step by 13 (195,
// 208, 221), and the jump to 247 leaves its place at 234 blank.
TEST_F(SplashTest, PaintsThePictureAndTheLinesAtTheirPlacesButNeverLineSix) {
  CSplashWnd::ShowSplash(nullptr);
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  EXPECT_TRUE(backend.Logged("paint popup bitmap 165 0,0"));
  EXPECT_TRUE(backend.Logged("paint popup text \"HLX-520_Z_R_Updater(E1.00)\" Arial/17/500 center 219,107"));
  EXPECT_TRUE(backend.Logged("paint popup text \"Checking COM Port Connection.....\" Arial/17/500 center 219,130"));
  EXPECT_TRUE(backend.Logged("paint popup text \"three\" Arial/15/500 right 410,195"));
  EXPECT_TRUE(backend.Logged("paint popup text \"four\" Arial/15/500 right 410,208"));
  EXPECT_TRUE(backend.Logged("paint popup text \"five\" Arial/15/500 right 410,221"));
  EXPECT_TRUE(backend.Logged("paint popup text \"seven\" Arial/15/500 right 410,247"));
  EXPECT_EQ(Count("paint popup text \"six\""), 0u);
  const ui::CSize screen = ui::GetBackend().ScreenSize();
  auto s = ui::GetWindowState(CSplashWnd::Current()->m_hWnd);
  ASSERT_TRUE(s);
  // The window has the picture's size and is centred: on a 1024 by 768 screen its corner would be
  // at 293,249.
  EXPECT_EQ(s->rect, ui::RectXYWH((screen.cx - 438) / 2, (screen.cy - 270) / 2, 438, 270));
  EXPECT_TRUE(s->visible);
}

TEST_F(SplashTest, EmptyLinesDrawNothing) {
  CSplashWnd::SetSplashTexts("title", "", "", "", "", "", "");
  CSplashWnd::ShowSplash(nullptr);
  // The title is the one text left to paint.
  EXPECT_EQ(Count("paint popup text"), 1u);
}

TEST_F(SplashTest, SecondShowDoesNothingAndHideRemovesIt) {
  CSplashWnd::ShowSplash(nullptr);
  CSplashWnd* first = CSplashWnd::Current();
  const ui::HWND window = first->m_hWnd;
  CSplashWnd::ShowSplash(nullptr);
  EXPECT_EQ(CSplashWnd::Current(), first);
  // A single bitmap paint shows that the second call did not even redraw the first splash.
  EXPECT_EQ(Count("paint popup bitmap"), 1u);
  CSplashWnd::HideSplash();
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  EXPECT_FALSE(ui::IsWindow(window));
  CSplashWnd::HideSplash();  // nothing left to hide
}

TEST_F(SplashTest, NothingHappensWhileDisabled) {
  CSplashWnd::EnableSplash(0);
  CSplashWnd::ShowSplash(nullptr);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  EXPECT_EQ(Count("paint"), 0u);

  // Second half: a splash shown while enabled survives HideSplash once the switch is off. TearDown
  // removes it.
  CSplashWnd::EnableSplash(1);
  CSplashWnd::ShowSplash(nullptr);
  const ui::HWND window = CSplashWnd::Current()->m_hWnd;
  CSplashWnd::EnableSplash(0);
  CSplashWnd::HideSplash();
  EXPECT_TRUE(ui::IsWindow(window)) << "hiding is switched off too";
}

TEST_F(SplashTest, TimerHidesItEvenWhenDisabledAndTheObjectGoesWithItsWindow) {
  CSplashWnd::ShowSplash(nullptr);
  const ui::HWND window = CSplashWnd::Current()->m_hWnd;
  CSplashWnd::EnableSplash(0);
  // The message goes straight to the window, so the timer path closes it without consulting the
  // switch that stops HideSplash.
  ui::SendMessage(window, ui::WM_TIMER, 1, 0);
  EXPECT_FALSE(ui::IsWindow(window));
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(SplashTest, MissingPictureIsSilent) {
  backend.SetBitmap(res::IDB_SPLASH, std::nullopt);
  CSplashWnd::ShowSplash(nullptr);
  EXPECT_EQ(CSplashWnd::Current(), nullptr);
  EXPECT_TRUE(backend.LogStartingWith("box ").empty());
  // The picture is needed before any window is made, so no popup appears even briefly.
  EXPECT_EQ(Count("create popup"), 0u);
}

}  // namespace
