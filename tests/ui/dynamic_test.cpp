// Windows laid out at run time on the scripted backend: controls made on a shown dialog, their fonts,
// colours and names (also from a worker thread), the resizable frame and the dialog's scroll bar.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/ui/board_dialog.h"
#include "tests/ui/fixture.h"

namespace {
using namespace ui;
using namespace test_ui;
namespace s = ui::style;

constexpr int kSlotLabel = 3001;

class DynamicTest : public ScriptedTest {
 protected:
  DynamicTest() {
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
    int position;        // the model's afterwards
    std::vector<int> heard;  // by WM_VSCROLL: nothing when the position stays
  };
  const Case cases[] = {{3, 3, {3}}, {99, 6, {6}}, {-5, 0, {0}}, {6, 6, {6}}, {7, 6, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dragged);
    dlg.scrolls.clear();
    dlg.scrollRequests.clear();
    backend.Scroll(c.dragged);
    backend.RunScript();
    EXPECT_EQ(dlg.scrolls, c.heard);
    EXPECT_EQ(dlg.scrollRequests, std::vector<UINT>(c.heard.size(), SB_THUMBPOSITION));
    EXPECT_EQ(GetWindowState(dlg.m_hWnd)->scrollPos, c.position);
  }
  // A smaller range takes the position along; the program's own SetScrollPos is clamped the same way.
  backend.ClearLog();
  SetScrollRange(dlg.m_hWnd, 5, 4);
  SetScrollPos(dlg.m_hWnd, 9);
  SetScrollPos(dlg.m_hWnd, 0);
  EXPECT_EQ(backend.Log(), (std::vector<std::string>{"scroll dlg30 1/5 page 4", "scroll dlg30 0/5 page 4"}));
}

TEST_F(DynamicTest, TypedCharactersReachTheFocusedControlByteByByte) {
  CharRecorder start;
  ASSERT_TRUE(start.Attach(GetDlgItem(dlg.m_hWnd, IDOK)));
  backend.Focus(IDOK).Type("WO-7\xc3\xa9\r");
  backend.RunScript();
  EXPECT_EQ(start.chars, "WO-7\xc3\xa9\r");
  start.Detach();
}

TEST_F(DynamicTest, TextTheUserEditsReachesTheModelAndTheDialogOnce) {
  const HWND order = CreateControl(dlg.m_hWnd, WindowKind::kEdit, kWorkOrder, "", RectXYWH(5, 25, 90, 12),
                                   s::kTabStop | s::kVisible);
  const HWND shown = CreateControl(dlg.m_hWnd, WindowKind::kEdit, kWorkOrder + 1, "kept", RectXYWH(5, 40, 90, 12),
                                   s::kReadOnly | s::kVisible);
  const HWND hidden = CreateControl(dlg.m_hWnd, WindowKind::kEdit, kWorkOrder + 2, "kept", RectXYWH(5, 55, 90, 12),
                                    s::kTabStop);
  const HWND start = GetDlgItem(dlg.m_hWnd, IDOK);
  backend.ClearLog();
  struct Case {
    const char* what;
    HWND edit;
    std::string text;
    bool taken;
    std::vector<std::string> heard;  // by the dialog, EN_CHANGE
  };
  const Case cases[] = {
      {"typed", order, "WO-1", true, {"WO-1"}},
      {"the same again", order, "WO-1", true, {}},
      {"cleared", order, "", true, {""}},
      {"read-only", shown, "typed", false, {}},
      {"hidden", hidden, "typed", false, {}},
      {"a button", start, "typed", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg.workOrders.clear();
    const std::string before = GetWindowText(c.edit);
    EXPECT_EQ(EditTextChanged(c.edit, c.text), c.taken);
    backend.RunScript();
    EXPECT_EQ(GetWindowText(c.edit), c.taken ? c.text : before);
    EXPECT_EQ(dlg.workOrders, c.heard);
  }
  EXPECT_TRUE(backend.Log().empty()) << "the native box shows the text already:\n" << backend.LogText();
}

}  // namespace
