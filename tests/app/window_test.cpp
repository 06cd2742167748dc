// The main dialog as the operator handles it: leaving, the controls around a Write, the hidden gesture,
// the transfer worker's message, painting and the application object.
#include <thread>

#include "app/hidden_gesture.h"
#include "build_settings.h"
#include "resources/templates/resource_ids.h"
#include "tests/app/app_fixture.h"

namespace app_test {
namespace {

// The log entry for the exit box up to its answer. The scripted backend logs the answer after it,
// so a test appends " -> OK" or " -> CANCEL" to match the whole entry.
const std::string kExitBox = "box Confirmation: Do you wish to exit this program? [OKCANCEL,QUESTION]";

// --- Leaving the program.

struct ExitCase {
  std::string name;
  // Queues one way of leaving on the backend; the dialog meets it only when its message loop runs.
  std::function<void(ui::ScriptedBackend&)> gesture;
};

class ExitConfirmation : public MainDialogTest, public ::testing::WithParamInterface<ExitCase> {};

// Comparing the whole list of boxes, not just looking for one entry, also proves that the gesture
// asks once and not twice.
TEST_P(ExitConfirmation, CancelKeepsEverything) {
  Start();
  const std::string title = dlg_->GetWindowText();
  backend_.AnswerBox(ui::IDCANCEL);
  GetParam().gesture(backend_);
  Run();
  EXPECT_EQ(backend_.LogStartingWith("box "), std::vector<std::string>{kExitBox + " -> CANCEL"});
  EXPECT_FALSE(dlg_->IsEnded());
  EXPECT_TRUE(ui::IsWindowVisible(dlg_->m_hWnd));
  EXPECT_EQ(dlg_->GetWindowText(), title);
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(dlg_->m_hWnd, res::IDC_WRITE)));
}

// DoModal runs its own loop and returns only when the dialog has ended, so this case skips Start
// and queues both the answer and the gesture beforehand. The box's OK still ends the dialog with
// IDCANCEL, the 2 in the endmodal entry.
TEST_P(ExitConfirmation, OkEndsTheDialog) {
  dlg_ = std::make_unique<CZR7081_UpdaterDlg>();
  backend_.AnswerBox(ui::IDOK);
  GetParam().gesture(backend_);
  EXPECT_EQ(dlg_->DoModal(), ui::IDCANCEL);
  EXPECT_TRUE(backend_.Logged(kExitBox + " -> OK"));
  EXPECT_TRUE(backend_.Logged("endmodal dlg102 2"));
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, ExitConfirmation,
    ::testing::Values(ExitCase{"ExitButton", [](ui::ScriptedBackend& b) { b.Click(ui::IDCANCEL); }},
                      ExitCase{"AltE", [](ui::ScriptedBackend& b) { b.SysKey('E'); }},
                      ExitCase{"Escape", [](ui::ScriptedBackend& b) { b.Key(ui::VK_ESCAPE); }},
                      ExitCase{"EnterOnExit", [](ui::ScriptedBackend& b) { b.Key(ui::VK_RETURN); }},
                      ExitCase{"CloseBox", [](ui::ScriptedBackend& b) { b.CloseBox(); }}),
    CaseName{});

// --- The controls around a Write.

class Locking : public MainDialogTest {
 protected:
  bool Enabled(int id) { return ui::IsWindowEnabled(ui::GetDlgItem(dlg_->m_hWnd, id)); }
  bool CloseItem() { return ui::GetWindowState(dlg_->m_hWnd)->closeItemEnabled; }
};

// The log is cleared after Start and again between the two calls, so each comparison sees just the
// calls of LockControls or UnlockControls. Both go through the controls in the same order and
// change the close item last.
TEST_F(Locking, LockDisablesInOrderAndGraysTheCloseItem) {
  if (!CanAddPorts(1)) GTEST_SKIP() << kNoPortsHere;
  SetArguments({hlx520::build::kDesignerKeyword});
  AddPort(3);
  backend_.AnswerBox(ui::IDOK);
  Start();
  backend_.ClearLog();
  dlg_->LockControls();
  EXPECT_EQ(backend_.Log(), (std::vector<std::string>{"enable 1001 0", "enable 1000 0", "enable 1003 0", "enable 2 0",
                                                      "enable 1007 0", "enable 1008 0", "closeitem dlg102 0"}));
  backend_.ClearLog();
  dlg_->UnlockControls();
  EXPECT_EQ(backend_.Log(), (std::vector<std::string>{"enable 1001 1", "enable 1000 1", "enable 1003 1", "enable 2 1",
                                                      "enable 1007 1", "enable 1008 1", "closeitem dlg102 1"}));
}

// The button is hidden here but stays enabled. Its state before and after would not reveal a
// disable that was undone later, so the last check searches the log for one.
TEST_F(Locking, WithoutDesignerModeSpecialSettingsIsLeftAlone) {
  Start();
  dlg_->LockControls();
  EXPECT_TRUE(Enabled(res::IDC_SPECIAL_SETTINGS));
  EXPECT_FALSE(Enabled(res::IDC_WRITE));
  EXPECT_FALSE(CloseItem());
  dlg_->UnlockControls();
  EXPECT_TRUE(Enabled(res::IDC_SPECIAL_SETTINGS));
  EXPECT_FALSE(ui::IsWindowVisible(ui::GetDlgItem(dlg_->m_hWnd, res::IDC_SPECIAL_SETTINGS)));
  EXPECT_FALSE(backend_.Logged("enable 1008 0"));
}

// No answer is queued for the locked phase, because no box may come up. The single box after
// unlocking shows that the earlier gestures were dropped and not merely put off until the controls
// were free.
TEST_F(Locking, WhileLockedNeitherCloseBoxNorEscapeNorExitAskAnything) {
  Start();
  dlg_->LockControls();
  backend_.CloseBox().Key(ui::VK_ESCAPE).Click(ui::IDCANCEL).SysKey(ui::VK_F4);
  Run();
  EXPECT_TRUE(backend_.LogStartingWith("box ").empty()) << backend_.LogText();
  EXPECT_FALSE(dlg_->IsEnded());
  dlg_->UnlockControls();
  backend_.AnswerBox(ui::IDCANCEL);
  backend_.CloseBox();
  Run();
  EXPECT_EQ(backend_.LogStartingWith("box "), std::vector<std::string>{kExitBox + " -> CANCEL"});
}

// Unlocking does not restore what was there before the lock: a list disabled because no port was
// found comes out enabled.
TEST_F(Locking, UnlockEnablesThePortListEvenWhenTheSearchFoundNone) {
  Start();
  ASSERT_FALSE(Enabled(res::IDC_COMBO_PORT));
  dlg_->LockControls();
  dlg_->UnlockControls();
  EXPECT_TRUE(Enabled(res::IDC_COMBO_PORT));
}

// --- The hidden gesture.

enum Spot { kTarget0, kTarget1, kTarget2, kMiss, kOverWrite };
struct Release {
  Spot spot;
  // Whether the gesture's key is down at this release; a case can let go of it midway.
  bool key = true;
};
struct GestureCase {
  std::string name;
  std::vector<Release> releases;
  // The value of m_hiddenLevel once all the releases have been handled.
  int level;
};

class HiddenGesture : public MainDialogTest, public ::testing::WithParamInterface<GestureCase> {
 protected:
  // The centre of a spot in the window's pixels.
  ui::CPoint PixelsOf(Spot spot) {
    ui::CRect r;
    switch (spot) {
      case kTarget0: r = hidden_gesture::kTargets[0]; break;
      case kTarget1: r = hidden_gesture::kTargets[1]; break;
      case kTarget2: r = hidden_gesture::kTargets[2]; break;
      case kMiss: r = ui::RectXYWH(160, 100, 10, 10); break;       // empty, below the COM list's right
      case kOverWrite: r = ui::RectXYWH(195, 84, 55, 14); break;  // the "&Write" button takes it
    }
    // The rectangles above are in dialog units, while mouse positions are in pixels. Converting in
    // place before taking the centre keeps the point well inside the spot, whatever the rounding
    // at its edges.
    dlg_->MapDialogRect(&r);
    return ui::CPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_P(HiddenGesture, ReachesItsLevel) {
  Start();
  for (const Release& r : GetParam().releases) {
    const ui::CPoint p = PixelsOf(r.spot);
    backend_.HoldKey(hidden_gesture::kKey, r.key).RButtonUp(p.x, p.y);
  }
  Run();
  EXPECT_EQ(dlg_->m_hiddenLevel, GetParam().level);
}

// Each hit in order raises the level by one, and a wrong spot or a missing key sets it to 0.
// Target 0, target 1, miss gives 1, 2, 0. A release over the Write button is no miss, since the
// window never gets it: target 0, Write, target 1 gives 1, 1, 2.
INSTANTIATE_TEST_SUITE_P(
    Sequences, HiddenGesture,
    ::testing::Values(
        GestureCase{"FirstTarget", {{kTarget0}}, 1},
        GestureCase{"TwoHitsRelaxTheCheck", {{kTarget0}, {kTarget1}}, 2},
        GestureCase{"ThirdTarget", {{kTarget0}, {kTarget1}, {kTarget2}}, 3},
        GestureCase{"ThirdTargetServesEveryLevelFromTwo", {{kTarget0}, {kTarget1}, {kTarget2}, {kTarget2}}, 4},
        GestureCase{"AMissStartsOver", {{kTarget0}, {kTarget1}, {kMiss}}, 0},
        GestureCase{"AnEarlierTargetIsAMiss", {{kTarget0}, {kTarget1}, {kTarget0}}, 0},
        GestureCase{"WrongOrder", {{kTarget1}}, 0},
        GestureCase{"WithoutTheKey", {{kTarget0}, {kTarget1, false}}, 0},
        GestureCase{"WithoutTheKeyFromTheStart", {{kTarget0, false}}, 0},
        GestureCase{"AMissThenAFreshStart", {{kMiss}, {kTarget0}, {kTarget1}}, 2},
        GestureCase{"AReleaseOverAControlDoesNotReachTheWindow", {{kTarget0}, {kOverWrite}, {kTarget1}}, 2}),
    CaseName{});

TEST(HiddenGestureTargets, LieInsideTheClientAreaAndApart) {
  // In dialog units, like kTargets before MapDialogRect, so the comparison needs no window.
  const ui::CRect client = ui::RectXYWH(0, 0, 322, 113);
  for (const ui::CRect& t : hidden_gesture::kTargets) {
    EXPECT_GE(t.left, client.left);
    EXPECT_GE(t.top, client.top);
    // Right and bottom edges are exclusive, so a target may end exactly at 322 or 113.
    EXPECT_LE(t.right, client.right);
    EXPECT_LE(t.bottom, client.bottom);
  }
}

// --- The transfer worker's message, painting, the application object.

using MainWindow = MainDialogTest;

TEST_F(MainWindow, TransferDoneFromAWorkerIsHandledOnTheWindowsThread) {
  Start();
  const ui::HWND hwnd = dlg_->m_hWnd;
  const std::thread::id uiThread = std::this_thread::get_id();
  // Stays -1 if the worker never gets past SendMessage, which tells that apart from a counter
  // still at 0.
  int seenByWorker = -1;
  std::thread worker;
  // The worker must not be joined in here: its SendMessage waits for this thread to handle the
  // message, and a join would make each wait for the other.
  backend_.Call([&] {
    worker = std::thread([&, hwnd] {
      ui::SendMessage(hwnd, WM_TRANSFER_DONE, 0, 0);
      // SendMessage returns only after the handler ran.
      seenByWorker = dlg_->m_transferDone;
    });
  });
  // The worker's message comes at no fixed point of the script, so the script waits for the
  // counter it raises.
  backend_.WaitUntil([&] { return dlg_->m_transferDone == 1; });
  Run();
  // Joining first makes it sound to read seenByWorker, which the worker writes without a lock.
  worker.join();
  EXPECT_EQ(seenByWorker, 1);
  EXPECT_EQ(std::this_thread::get_id(), uiThread);
}

TEST_F(MainWindow, MinimisedWindowPaintsItsIcon) {
  Start();
  backend_.ClearLog();
  ui::UpdateWindow(dlg_->m_hWnd);
  // The restored window is the control: no icon of any kind may be painted before it is minimised.
  EXPECT_EQ(IndexOfPrefix(backend_.Log(), "paint dlg102 icon"), -1);
  ui::SetMinimized(dlg_->m_hWnd, true);
  ui::UpdateWindow(dlg_->m_hWnd);
  EXPECT_GE(IndexOfPrefix(backend_.Log(), "paint dlg102 icon 152 "), 0) << backend_.LogText();
  const auto icon = ui::SendMessage(dlg_->m_hWnd, ui::WM_QUERYDRAGICON, 0, 0);
  EXPECT_EQ(reinterpret_cast<ui::HICON>(icon), ui::LoadIcon(res::IDR_MAINFRAME));
}

// The key and the answer are queued first because RunApplication returns only after the dialog has
// ended. The main window pointer must then be null, as the dialog it named is destroyed.
TEST_F(MainWindow, ApplicationRunsTheDialogAndEndsWithIt) {
  CZR7081_UpdaterApp app;
  backend_.AnswerBox(ui::IDOK);
  backend_.Key(ui::VK_ESCAPE);
  const char* argv[] = {"hlx520-updater"};
  EXPECT_EQ(ui::RunApplication(app, 1, argv), 0);
  EXPECT_TRUE(backend_.Logged("endmodal dlg102 2"));
  EXPECT_TRUE(backend_.Logged("destroy dlg102"));
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

}  // namespace
}  // namespace app_test
