// A window laid out at run time on real windows (wx backend) under a virtual X server: a control made on a
// shown dialog with a font, colours and a name of its own, moved and destroyed again, the resizable frame
// that tells the dialog its new size, and the scroll bar that tells it the user's scroll.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "tests/ui/board_dialog.h"
#include "ui/ui.h"
#include "ui/wx/wx_impl.h"
#include "ui/wx/wx_session.h"

namespace {
using namespace std::chrono_literals;
using namespace ui;
using namespace test_ui;
namespace s = ui::style;

wx::WxBackend* g_backend = nullptr;

constexpr int kState = 3101;

wxWindow* Native(HWND h) { return wx::WxInternals::NativeWindow(*g_backend, h); }

// Lets the toolkit and the framework's queue run until pred holds; false when it never did.
bool RunUntil(const std::function<bool()>& pred, std::chrono::seconds patience = 20s) {
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    wx::WxInternals::ProcessNativeEvents(*g_backend);
    PumpPending();
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

wxRect PixelRect(const CRect& du, CSize base) {
  return wxRect(du.left * base.cx / 4, du.top * base.cy / 8, du.Width() * base.cx / 4, du.Height() * base.cy / 8);
}

class WxDynamic : public ::testing::Test {
 protected:
  WxDynamic() {
    EXPECT_TRUE(dlg.Create());
    dialog = Native(dlg.m_hWnd);
    base = g_backend->DialogBaseUnits(kBoard);
  }
  ~WxDynamic() override {
    dlg.DestroyWindow();
    RunUntil([] { return true; });
  }
  wxScrollBar* Bar() const {
    for (wxWindow* child : dialog->GetChildren())
      if (auto* bar = dynamic_cast<wxScrollBar*>(child)) return bar;
    return nullptr;
  }
  BoardDialog dlg;
  wxWindow* dialog = nullptr;
  CSize base;
};

TEST_F(WxDynamic, RuntimeControlShowsItsFontColoursNameAndPlace) {
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(RunUntil([&] { return dialog->IsShown(); }));
  const CRect place = RectXYWH(5, 25, 150, 30);
  const HWND state = CreateControl(dlg.m_hWnd, WindowKind::kLabel, kState, "PASS", place, s::kBigText | s::kVisible);
  SetWindowFont(state, FontSpec{"Arial", 24, FW_BOLD});
  SetWindowColors(state, RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0x80, 0x00));
  SetAccessibleName(state, "Slot 1: PASS");

  auto* label = dynamic_cast<wxStaticText*>(Native(state));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetParent(), dialog);
  EXPECT_TRUE(label->IsShown());
  EXPECT_EQ(label->GetLabel(), "PASS");
  EXPECT_TRUE(label->HasFlag(wxALIGN_CENTRE_HORIZONTAL));
  EXPECT_EQ(label->GetRect(), PixelRect(place, base));
  EXPECT_EQ(label->GetFont().GetNumericWeight(), 700);
  EXPECT_EQ(label->GetFont().GetPixelSize().GetHeight(), 24);
  EXPECT_EQ(label->GetForegroundColour(), wxColour(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(label->GetBackgroundColour(), wxColour(0x00, 0x80, 0x00));
  EXPECT_EQ(label->GetName(), "Slot 1: PASS");
#ifdef __WXGTK__
  EXPECT_EQ(label->GetToolTipText(), "Slot 1: PASS");
#endif

  // Last in the native tab order too, after the template's button.
  EXPECT_EQ(dialog->GetChildren().GetLast()->GetData(), label);

  const CRect moved = RectXYWH(5, 60, 100, 20);
  MoveWindow(state, moved);
  EXPECT_EQ(label->GetRect(), PixelRect(moved, base));

  // Given back to the dialog's own look.
  SetWindowFont(state, std::nullopt);
  SetWindowColors(state, std::nullopt, std::nullopt);
  EXPECT_EQ(label->GetFont(), dialog->GetFont());
  EXPECT_NE(label->GetBackgroundColour(), wxColour(0x00, 0x80, 0x00));

  EXPECT_TRUE(DestroyWindow(state));
  EXPECT_EQ(Native(state), nullptr);
  EXPECT_EQ(dialog->GetChildren().GetLast()->GetData(), Bar());  // made before the label
}

TEST_F(WxDynamic, UserResizeAndScrollReachTheDialog) {
  ASSERT_NE(dialog, nullptr);
  wxScrollBar* bar = Bar();
  ASSERT_NE(bar, nullptr);
  const int barWidth = bar->GetBestSize().GetWidth();
  // Shown at its template size; the bar stands beside that area.
  ASSERT_TRUE(RunUntil([&] { return !dlg.sizes.empty(); })) << "no WM_SIZE when shown";
  EXPECT_EQ(dlg.sizes.front(), (CSize{200 * base.cx / 4, 100 * base.cy / 8}));

  // The user drags the frame: the native window's new size comes as WM_SIZE, less the bar.
  dialog->SetClientSize(500 + barWidth, 320);
  ASSERT_TRUE(RunUntil([&] { return dlg.sizes.back() == CSize{500, 320}; }))
      << "last WM_SIZE " << dlg.sizes.back().cx << "x" << dlg.sizes.back().cy;
  EXPECT_EQ(GetClientSize(dlg.m_hWnd), (CSize{500, 320}));
  EXPECT_EQ(bar->GetPosition().x, 500);
  EXPECT_EQ(bar->GetSize().GetHeight(), 320);

  SetScrollRange(dlg.m_hWnd, 10, 4);
  SetScrollPos(dlg.m_hWnd, 2);
  EXPECT_EQ(bar->GetRange(), 10);
  EXPECT_EQ(bar->GetThumbSize(), 4);
  EXPECT_EQ(bar->GetThumbPosition(), 2);
  // The user lets go of the thumb further down.
  bar->SetThumbPosition(5);
  wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, bar->GetId(), 5, wxVERTICAL);
  release.SetEventObject(bar);
  bar->ProcessWindowEvent(release);
  ASSERT_TRUE(RunUntil([&] { return !dlg.scrolls.empty(); }));
  EXPECT_EQ(dlg.scrolls, (std::vector<int>{5}));
  EXPECT_EQ(GetWindowState(dlg.m_hWnd)->scrollPos, 5);

  // The wheel over a control: three rows a notch, up to the last page and no further.
  auto wheel = [](wxWindow* over, int rotation) {
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.m_wheelRotation = rotation;
    e.m_wheelDelta = 120;
    e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    e.SetEventObject(over);
    over->ProcessWindowEvent(e);
  };
  wxWindow* close = Native(GetDlgItem(dlg.m_hWnd, IDCANCEL));
  wheel(close, 120);   // up 3
  wheel(close, -240);  // down 6, stopped at 6
  wheel(close, -120);  // nothing further
  ASSERT_TRUE(RunUntil([&] { return dlg.scrolls.size() >= 3; }));
  RunUntil([] { return true; });
  EXPECT_EQ(dlg.scrolls, (std::vector<int>{5, 2, 6}));
  EXPECT_EQ(bar->GetThumbPosition(), 6);
}

TEST_F(WxDynamic, TypingReachesTheModelAndCharactersGoWhereNoEditTakesThem) {
  ASSERT_NE(dialog, nullptr);
  const HWND order = CreateControl(dlg.m_hWnd, WindowKind::kEdit, kWorkOrder, "", RectXYWH(5, 25, 90, 12),
                                   s::kTabStop | s::kVisible);
  auto* edit = dynamic_cast<wxTextCtrl*>(Native(order));
  ASSERT_NE(edit, nullptr);
  edit->SetValue("WO-1");  // as typing does: the toolkit reports the new text
  ASSERT_TRUE(RunUntil([&] { return !dlg.workOrders.empty(); }));
  EXPECT_EQ(dlg.workOrders, (std::vector<std::string>{"WO-1"}));
  EXPECT_EQ(GetWindowText(order), "WO-1");
  SetWindowText(order, "WO-2");  // the program's own text is shown and tells the dialog nothing
  EXPECT_EQ(edit->GetValue(), "WO-2");

  // A character typed on the focused button reaches it as WM_CHAR; on the edit box it stays the box's.
  CharRecorder start, box;
  ASSERT_TRUE(start.Attach(GetDlgItem(dlg.m_hWnd, IDCANCEL)));
  ASSERT_TRUE(box.Attach(order));
  auto type = [](HWND target, wxChar ch) {
    wxKeyEvent key(wxEVT_CHAR);
    key.m_uniChar = ch;
    key.m_keyCode = ch;
    key.SetEventObject(Native(target));
    Native(target)->ProcessWindowEvent(key);
  };
  SetFocus(start.m_hWnd);
  type(start.m_hWnd, 'w');
  type(start.m_hWnd, L'\u00e9');
  SetFocus(order);
  type(order, 'x');
  RunUntil([&] { return start.chars.size() >= 3; }, 2s);
  EXPECT_EQ(start.chars, "w\xc3\xa9");
  EXPECT_EQ(box.chars, "");
  start.Detach();
  box.Detach();
  RunUntil([] { return true; });
  EXPECT_EQ(dlg.workOrders.size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wx::WxSession session(argc, argv);
  if (!session.Ok()) {
    std::fprintf(stderr, "no display: run these tests under xvfb-run\n");
    return 1;
  }
  g_backend = &session.Backend();
  return RUN_ALL_TESTS();
}
