// Windows laid out at run time on the scripted backend: controls made on a shown dialog, their fonts,
// colours and names (also from a worker thread), the resizable frame and the dialog's scroll bar.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/ui/fixture.h"

namespace {
using namespace ui;
namespace s = ui::style;

constexpr int kBoardDialog = 30;
constexpr int kSlotLabel = 3001;
constexpr int kRetry = 3002;

constexpr ControlTemplate kBoardControls[] = {
    {WindowKind::kPushButton, IDOK, "Start", RectXYWH(5, 5, 50, 14), s::kDefault | s::kTabStop | s::kVisible},
    {WindowKind::kPushButton, IDCANCEL, "Close", RectXYWH(60, 5, 50, 14), s::kTabStop | s::kVisible},
};
// 200 x 100 dialog units: 400 x 200 pixels with the scripted backend's base units (8, 16).
const DialogTemplate kBoard = {
    kBoardDialog, "Board", "Arial", 9, s::kPopup | s::kCaption | s::kSysMenu | s::kThickFrame | s::kVScroll,
    CSize{200, 100}, kBoardControls,
};

// A dialog that records what its message map receives of the new messages.
class BoardDialog : public CDialog {
 public:
  BoardDialog() : CDialog(kBoardDialog) {}
  std::vector<CSize> sizes;
  std::vector<int> scrolls;
  int retries = 0;

 private:
  LRESULT OnSize(WPARAM, LPARAM l) {
    const CPoint p = PointFromLParam(l);
    sizes.push_back(CSize{p.x, p.y});
    return 0;
  }
  LRESULT OnVScroll(WPARAM w, LPARAM) {
    EXPECT_EQ(LoWord(w), SB_THUMBPOSITION);
    scrolls.push_back(static_cast<int>(HiWord(w)));
    return 0;
  }
  void OnRetry() { ++retries; }
  const MessageMap* GetMessageMap() const override {
    using M = MessageMapFor<BoardDialog>;
    static const M map(CDialog::GetMessageMap(), {
                                                     M::Message(WM_SIZE, &BoardDialog::OnSize),
                                                     M::Message(WM_VSCROLL, &BoardDialog::OnVScroll),
                                                     M::BnClicked(kRetry, &BoardDialog::OnRetry),
                                                 });
    return &map;
  }
};

class DynamicTest : public ScriptedTest {
 protected:
  DynamicTest() {
    RegisterDialogTemplate(kBoard);
    EXPECT_TRUE(dlg.Create());
    backend.ClearLog();
  }
  HWND Focused() const { return GetWindowState(dlg.m_hWnd)->focus; }
  BoardDialog dlg;
};

TEST_F(DynamicTest, ControlMadeOnShownDialogReachesBackendTabOrderAndMessageMap) {
  const HWND label = CreateControl(dlg.m_hWnd, WindowKind::kLabel, kSlotLabel, "Slot 2", RectXYWH(5, 25, 90, 30),
                                   s::kBigText | s::kVisible);
  const HWND retry = CreateControl(dlg.m_hWnd, WindowKind::kPushButton, kRetry, "Retry", RectXYWH(100, 25, 50, 14),
                                   s::kTabStop | s::kVisible);
  ASSERT_TRUE(label);
  ASSERT_TRUE(retry);
  EXPECT_EQ(backend.LogStartingWith("created "),
            (std::vector<std::string>{"created 3001 label \"Slot 2\"", "created 3002 button \"Retry\""}));
  EXPECT_EQ(GetChildWindows(dlg.m_hWnd).back(), retry);
  EXPECT_EQ(GetDlgItem(dlg.m_hWnd, kSlotLabel), label);
  auto st = GetWindowState(label);
  EXPECT_EQ(st->rect, RectXYWH(5, 25, 90, 30));
  EXPECT_EQ(st->style & s::kBigText, s::kBigText);

  // Last in the tab order: after Close, and Start follows it.
  backend.Focus(IDCANCEL).Key(VK_TAB);
  backend.RunScript();
  EXPECT_EQ(Focused(), retry);
  backend.Key(VK_TAB).Click(kRetry);
  backend.RunScript();
  EXPECT_EQ(Focused(), retry);  // the click focused it again after Tab went on to Start
  EXPECT_EQ(dlg.retries, 1);

  // Destroyed while the dialog stays: the backend hears it and the dialog no longer has it.
  EXPECT_TRUE(DestroyWindow(label));
  EXPECT_TRUE(backend.Logged("removed 3001"));
  EXPECT_FALSE(GetDlgItem(dlg.m_hWnd, kSlotLabel));
}

TEST_F(DynamicTest, CreatedControlTakesItsStateFromStyleAndRefusesWhatIsNoControlOnADialog) {
  const HWND start = GetDlgItem(dlg.m_hWnd, IDOK);
  struct Case {
    const char* what;
    HWND parent;
    WindowKind kind;
    DWORD style;
    bool made, visible, enabled;
  };
  const Case cases[] = {
      {"visible label", dlg.m_hWnd, WindowKind::kLabel, s::kVisible, true, true, true},
      {"hidden edit", dlg.m_hWnd, WindowKind::kEdit, s::kTabStop, true, false, true},
      {"disabled button", dlg.m_hWnd, WindowKind::kPushButton, s::kVisible | s::kDisabled, true, true, false},
      {"on a control", start, WindowKind::kLabel, s::kVisible, false, false, false},
      {"on no window", HWND{}, WindowKind::kLabel, s::kVisible, false, false, false},
      {"a dialog", dlg.m_hWnd, WindowKind::kDialog, s::kVisible, false, false, false},
      {"a popup", dlg.m_hWnd, WindowKind::kPopup, s::kVisible, false, false, false},
  };
  int id = 4000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend.ClearLog();
    const HWND h = CreateControl(c.parent, c.kind, ++id, "x", RectXYWH(0, 0, 10, 10), c.style);
    ASSERT_EQ(static_cast<bool>(h), c.made);
    EXPECT_EQ(backend.LogStartingWith("created ").size(), c.made ? 1u : 0u);
    if (!c.made) continue;
    EXPECT_EQ(IsWindowVisible(h), c.visible);
    EXPECT_EQ(IsWindowEnabled(h), c.enabled);
    EXPECT_EQ(GetParent(h), dlg.m_hWnd);
  }
  // Its controls go with the dialog without a "removed" line each.
  backend.ClearLog();
  dlg.DestroyWindow();
  EXPECT_TRUE(backend.Logged("destroy dlg30"));
  EXPECT_TRUE(backend.LogStartingWith("removed ").empty()) << backend.LogText();
}

// A worker's changes are carried out on the UI thread: the backend hears every one there, in order, and
// a change that changes nothing is not heard at all.
TEST_F(DynamicTest, FontsColoursNamesAndMovesFromWorkerArriveOnUiThread) {
  const HWND label = CreateControl(dlg.m_hWnd, WindowKind::kLabel, kSlotLabel, "Slot 2", RectXYWH(5, 25, 90, 30),
                                   s::kVisible);
  backend.ClearLog();
  const HWND dialog = dlg.m_hWnd;
  std::atomic<bool> done{false};
  HWND made;
  std::thread worker([&] {
    SetWindowFont(label, FontSpec{"Arial", 24, FW_BOLD});
    SetWindowFont(label, FontSpec{"Arial", 24, FW_BOLD});
    SetWindowColors(label, RGB(0x12, 0x34, 0x56), RGB(0xFF, 0x00, 0x80));
    SetAccessibleName(label, "Slot 2: FAIL, line hung up");
    MoveWindow(label, RectXYWH(5, 40, 90, 30));
    made = CreateControl(dialog, WindowKind::kLabel, kSlotLabel + 10, "Slot 3", RectXYWH(5, 75, 90, 30), s::kVisible);
    SetWindowColors(label, std::nullopt, RGB(0, 0, 0));
    SetWindowFont(label, std::nullopt);
    SetScrollRange(dialog, 10, 4);
    done = true;
  });
  backend.WaitUntil([&] { return done.load(); });
  backend.RunScript();
  worker.join();
  EXPECT_EQ(backend.OffUiThreadCalls(), 0);
  EXPECT_EQ(backend.Log(), (std::vector<std::string>{
                               "font 3001 Arial 24 bold",
                               "colors 3001 text=#123456 back=#FF0080",
                               "name 3001 Slot 2: FAIL, line hung up",
                               "rect 3001 5,40 90x30",
                               "created 3011 label \"Slot 3\"",
                               "colors 3001 text=none back=#000000",
                               "font 3001 default",
                               "scroll dlg30 0/10 page 4",
                           }));
  ASSERT_TRUE(made);
  // The model keeps what a backend renders.
  auto st = GetWindowState(label);
  EXPECT_EQ(st->accessibleName, "Slot 2: FAIL, line hung up");
  EXPECT_FALSE(st->textColor);
  EXPECT_EQ(st->backColor, RGB(0, 0, 0));
  EXPECT_FALSE(st->font);
  EXPECT_EQ(GetWindowState(made)->parent, dialog);
}

TEST_F(DynamicTest, ResizeReachesMessageMapOnceAndGivesClientSize) {
  EXPECT_EQ(GetClientSize(dlg.m_hWnd), (CSize{400, 200}));  // from the template until resized
  backend.Resize(640, 480).Resize(640, 480).Resize(300, 150);
  backend.RunScript();
  EXPECT_EQ(dlg.sizes, (std::vector<CSize>{{640, 480}, {300, 150}}));  // the same size again is no WM_SIZE
  EXPECT_EQ(GetClientSize(dlg.m_hWnd), (CSize{300, 150}));
  CRect client;
  dlg.GetClientRect(&client);
  EXPECT_EQ(client, RectXYWH(0, 0, 300, 150));
  EXPECT_EQ(backend.LogStartingWith("size "),
            (std::vector<std::string>{"size dlg30 640x480", "size dlg30 640x480", "size dlg30 300x150"}));
  // The program sizing its dialog takes over until the user resizes again.
  MoveWindow(dlg.m_hWnd, RectXYWH(0, 0, 100, 50));
  EXPECT_EQ(GetClientSize(dlg.m_hWnd), (CSize{200, 100}));
}

TEST_F(DynamicTest, ScrollReachesMessageMapClampedToRangeLessPage) {
  SetScrollRange(dlg.m_hWnd, 10, 4);
  struct Case {
    int dragged;
    int position;  // what WM_VSCROLL and the model carry
  };
  const Case cases[] = {{3, 3}, {99, 6}, {-5, 0}, {6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dragged);
    dlg.scrolls.clear();
    backend.Scroll(c.dragged);
    backend.RunScript();
    EXPECT_EQ(dlg.scrolls, (std::vector<int>{c.position}));
    EXPECT_EQ(GetWindowState(dlg.m_hWnd)->scrollPos, c.position);
  }
  // A smaller range takes the position along; the program's own SetScrollPos is clamped the same way.
  backend.ClearLog();
  SetScrollRange(dlg.m_hWnd, 5, 4);
  SetScrollPos(dlg.m_hWnd, 9);
  SetScrollPos(dlg.m_hWnd, 0);
  EXPECT_EQ(backend.Log(), (std::vector<std::string>{"scroll dlg30 1/5 page 4", "scroll dlg30 0/5 page 4"}));
}

}  // namespace
