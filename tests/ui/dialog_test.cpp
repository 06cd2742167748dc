// Dialogs from templates, the modal loop and the dialog keys on the scripted backend.
#include <gtest/gtest.h>

#include "tests/ui/fixture.h"
#include "tests/ui/test_templates.h"

namespace {
using namespace ui;
using namespace test_ui;

// A command dialog that asks before it lets the operator leave.
class ExitDialog : public CDialog {
 public:
  explicit ExitDialog(CWnd* parent = nullptr) : CDialog(kCommandDialog, parent) {}
  CComboBox m_comboPort;
  CProgressCtrl m_progress;
  int writes = 0;
  int rbuttons = 0;
  CPoint lastPoint;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kChoice, m_comboPort);
    DDX_Control(dx, kBar, m_progress);
  }
  bool OnInitDialog() override {
    // Has to come first: the combo box member must be bound to its control before strings can be
    // added.
    CDialog::OnInitDialog();
    m_comboPort.SetItemData(m_comboPort.AddString("3"), 3);
    m_comboPort.SetItemData(m_comboPort.AddString("7"), 7);
    m_comboPort.SetCurSel(0);
    // Leaves the initial focus to the dialog, which puts it on "&Exit"; the Enter tests build on
    // that.
    return true;
  }
  // Does not call the base version, so a declined question leaves the dialog open. DoModal()
  // returns IDCANCEL once the question is accepted.
  void OnCancel() override {
    if (MessageBox("Do you wish to exit this program?", "Confirmation", MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL)
      EndDialog(IDCANCEL);
  }
  void OnWrite() { ++writes; }
  void OnRButtonUp(UINT flags, CPoint p) {
    // Counts what reached the dialog itself; a release taken by a control must not show up here.
    ++rbuttons;
    lastPoint = p;
    CDialog::OnRButtonUp(flags, p);
  }
  const MessageMap* GetMessageMap() const override {
    using M = MessageMapFor<ExitDialog>;
    // Built once and chained to the base map, so messages without an entry here still find the
    // CDialog handlers.
    static const M map(CDialog::GetMessageMap(), {
                                                     M::BnClicked(kRun, &ExitDialog::OnWrite),
                                                     M::RButtonUp(&ExitDialog::OnRButtonUp),
                                                 });
    return &map;
  }
};

// Whole lines of the backend's log. They repeat the text, caption and flags of the box in
// OnCancel(), so a change there has to be made here too.
const std::string kConfirmOk = "box Confirmation: Do you wish to exit this program? [OKCANCEL,QUESTION] -> OK";
const std::string kConfirmCancel = "box Confirmation: Do you wish to exit this program? [OKCANCEL,QUESTION] -> CANCEL";

class DialogTest : public ScriptedTest {
 protected:
  // Dialogs are constructed from a template id, so the templates have to be registered before a
  // test body runs.
  DialogTest() { RegisterTestTemplates(); }
};

TEST_F(DialogTest, TemplateGivesControlsStateAndFocus) {
  ExitDialog dlg;
  ASSERT_TRUE(dlg.Create());
  struct Expect {
    int id;
    WindowKind kind;
    std::string text;
    CRect rect;
    bool visible, enabled;
  };
  // Positions are written as x, y, width and height in template coordinates; a test that clicks by
  // position maps them with MapDialogRect() first.
  const Expect table[] = {
      {IDOK, WindowKind::kPushButton, "OK", RectXYWH(195, 5, 50, 14), false, false},
      {IDCANCEL, WindowKind::kPushButton, "&Exit", RectXYWH(258, 84, 50, 14), true, true},
      {kNote, WindowKind::kEdit, "", RectXYWH(6, 89, 195, 15), false, true},
      {kBrowse, WindowKind::kPushButton, "Open", RectXYWH(215, 88, 35, 14), false, true},
      {kBar, WindowKind::kProgressBar, "", RectXYWH(13, 60, 295, 14), true, true},
      {kRun, WindowKind::kPushButton, "&Run", RectXYWH(195, 84, 55, 14), true, true},
      {kChoice, WindowKind::kComboBox, "", RectXYWH(65, 34, 60, 63), true, true},
      {kMore, WindowKind::kPushButton, "More", RectXYWH(250, 5, 60, 14), false, true},
  };
  for (const Expect& e : table) {
    SCOPED_TRACE(e.id);
    auto s = GetWindowState(GetDlgItem(dlg.m_hWnd, e.id));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, e.kind);
    EXPECT_EQ(s->text, e.text);
    EXPECT_EQ(s->rect, e.rect);
    EXPECT_EQ(s->visible, e.visible);
    EXPECT_EQ(s->enabled, e.enabled);
  }
  // Two more than the table lists, so a control lost or added elsewhere in the template is noticed
  // as well.
  EXPECT_EQ(GetChildWindows(dlg.m_hWnd).size(), 10u);
  EXPECT_TRUE(dlg.IsWindowVisible());
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg.m_hWnd, IDCANCEL));  // first visible tab stop
  EXPECT_EQ(dlg.m_comboPort.GetCount(), 2);
  EXPECT_EQ(dlg.m_comboPort.GetItemData(1), 7u);
  EXPECT_TRUE(backend.Logged("items 14 [\"3\"=3,\"7\"=7]"));
  EXPECT_TRUE(backend.Logged("sel 14 0"));
}

TEST_F(DialogTest, ComboSelectionOutOfRangeClearsIt) {
  ExitDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // With two items, index 5 is an error that also drops the selection made in OnInitDialog(),
  // rather than keeping it.
  EXPECT_EQ(dlg.m_comboPort.SetCurSel(5), CB_ERR);
  EXPECT_EQ(dlg.m_comboPort.GetCurSel(), -1);
  // The item data is unsigned, so the error value has to be converted before it can be compared.
  EXPECT_EQ(dlg.m_comboPort.GetItemData(5), static_cast<DWORD_PTR>(CB_ERR));
}

TEST_F(DialogTest, ProgressPositionIsClampedToRange) {
  ExitDialog dlg;
  ASSERT_TRUE(dlg.Create());
  struct Case {
    int lo, hi, pos, expect;
  } cases[] = {
      {0, 100, 50, 50}, {0, 100, -1, 0}, {0, 100, 101, 100}, {0, 100000, 70000, 70000},  // beyond 16 bits
      {0, 0, 5, 0},     {10, 20, 0, 10}, {0, 2147483647, 2147483647, 2147483647},
  };
  for (const Case& c : cases) {
    // The dialog is shared by all cases, so the range is set first: the position is clamped
    // against the range in force. An empty range such as 0..0 turns position 5 into 0.
    dlg.m_progress.SetRange32(c.lo, c.hi);
    dlg.m_progress.SetPos(c.pos);
    EXPECT_EQ(dlg.m_progress.GetPos(), c.expect) << c.lo << ".." << c.hi << " pos " << c.pos;
  }
  dlg.m_progress.SetRange32(0, 100);
  dlg.m_progress.SetPos(80);
  dlg.m_progress.SetRange32(0, 10);  // a narrower range pulls the position in
  EXPECT_EQ(dlg.m_progress.GetPos(), 10);
}

TEST_F(DialogTest, ExitConfirmedEndsModalLoopWithCancel) {
  ExitDialog dlg;
  // Answers and input are queued before DoModal(), which plays the script while it runs.
  backend.AnswerBox(IDOK);
  backend.Click(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(backend.Logged(kConfirmOk));
  // The 2 is IDCANCEL, the value given to EndDialog().
  EXPECT_TRUE(backend.Logged("endmodal dlg7 2"));
  EXPECT_FALSE(dlg.m_hWnd);
  EXPECT_FALSE(dlg.m_comboPort.m_hWnd);  // bound controls went with the dialog
}

TEST_F(DialogTest, ExitAnsweredCancelLeavesDialogOpen) {
  ExitDialog dlg;
  backend.AnswerBox(IDCANCEL);
  bool stillOpen = false;
  // Looked at from inside the script, after the click, because the window no longer exists once
  // DoModal() has returned. Selection 0 is the one made in OnInitDialog().
  backend.Click(IDCANCEL).Call([&] { stillOpen = dlg.IsWindowVisible() && dlg.m_comboPort.GetCurSel() == 0; });
  EXPECT_EQ(dlg.DoModal(), kModalFailed);  // the script ran out with the dialog still up
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(backend.Logged(kConfirmCancel));
  EXPECT_TRUE(backend.Logged("script exhausted"));
}

// Escape, Enter on the focused "&Exit", Enter on the combo box (default button "&Exit"), the close box and
// Alt+F4 all reach OnCancel.
TEST_F(DialogTest, KeysAndCloseBoxLeadToCancel) {
  struct Case {
    const char* name;
    std::function<void(ScriptedBackend&)> input;
  } cases[] = {
      {"escape", [](ScriptedBackend& b) { b.Key(VK_ESCAPE); }},
      {"enter on exit", [](ScriptedBackend& b) { b.Key(VK_RETURN); }},
      {"enter on combo", [](ScriptedBackend& b) { b.Focus(kChoice).Key(VK_RETURN); }},
      {"close box", [](ScriptedBackend& b) { b.CloseBox(); }},
      {"alt+f4", [](ScriptedBackend& b) { b.SysKey(VK_F4); }},
      {"alt+e", [](ScriptedBackend& b) { b.SysKey('E'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExitDialog dlg;
    // The log outlives each dialog; without clearing it, the exact comparison below would also see
    // the boxes of earlier cases.
    backend.ClearLog();
    backend.AnswerBox(IDOK);
    c.input(backend);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(backend.LogStartingWith("box "), std::vector<std::string>{kConfirmOk});
    // Shows that Enter went to "&Exit" and did not press "&Run".
    EXPECT_EQ(dlg.writes, 0);
  }
}

TEST_F(DialogTest, EnterOnFocusedRunButtonPressesIt) {
  ExitDialog dlg;
  // Starts at -1, so a script step that never ran cannot be mistaken for a count.
  int writes = -1;
  backend.Focus(kRun).Key(VK_RETURN).Call([&] { writes = dlg.writes; });
  dlg.DoModal();
  EXPECT_EQ(writes, 1);
}

// While a command runs "&Exit" is disabled and the Close item grayed: no key or close box gets through.
TEST_F(DialogTest, LockedDialogIgnoresEscapeCloseAndClicks) {
  ExitDialog dlg;
  // The locking is a script step because the controls and the system menu exist only once
  // DoModal() has created the window.
  backend.Call([&] {
           dlg.GetDlgItem(IDCANCEL)->EnableWindow(false);
           dlg.GetDlgItem(kRun)->EnableWindow(false);
           dlg.GetSystemMenu(false)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
         })
      .Key(VK_ESCAPE)
      .CloseBox()
      .SysKey(VK_F4)
      .Click(kRun)
      .Click(IDCANCEL);
  // With every way out locked, only the end of the script stops the loop. No box answer is queued,
  // and a question that got through would also appear in the log.
  EXPECT_EQ(dlg.DoModal(), kModalFailed);
  EXPECT_TRUE(backend.LogStartingWith("box ").empty());
  EXPECT_EQ(dlg.writes, 0);
  EXPECT_TRUE(backend.Logged("closeitem dlg7 0"));
  // Control 2 is IDCANCEL and 0 means disabled; this confirms that the lock was really applied.
  EXPECT_TRUE(backend.Logged("enable 2 0"));
}

// While a modal dialog is up its owner is disabled, and a disabled top-level window takes no input at all:
// whichever backend turns the operator's input into messages, none reaches the owner or its controls.
TEST_F(DialogTest, DisabledOwnerTakesNoInput) {
  struct Case {
    const char* name;
    // Returns whether the window took the input.
    std::function<bool(HWND)> input;
  } cases[] = {
      {"escape", [](HWND d) { return PressKey(d, VK_ESCAPE); }},
      {"enter", [](HWND d) { return PressKey(d, VK_RETURN); }},
      {"alt+f4", [](HWND d) { return PressSysKey(d, VK_F4); }},
      {"alt+r", [](HWND d) { return PressSysKey(d, 'R'); }},
      {"close box", [](HWND d) { return PressCloseBox(d); }},
      {"click exit", [](HWND d) { return ClickButton(d, IDCANCEL); }},
      {"click run", [](HWND d) { return ClickButton(d, kRun); }},
      {"select", [](HWND d) { return SelectComboItem(d, kChoice, 1); }},
      {"right button", [](HWND d) { return RightButtonUp(d, CPoint{5, 5}); }},
  };
  // One owner serves all the cases, so the untouched counters and selection checked after the loop
  // cover every kind of input.
  ExitDialog owner;
  ASSERT_TRUE(owner.Create());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDialog child(kOptionsDialog, &owner);
    // Starts as true, so the check fails if the script step never runs.
    bool taken = true;
    // The Escape goes to the child, a plain CDialog that closes without asking, so no box answer
    // is needed here.
    backend.Call([&] { taken = c.input(owner.m_hWnd); }).Key(VK_ESCAPE);  // then the child goes
    EXPECT_EQ(child.DoModal(), IDCANCEL);
    EXPECT_FALSE(taken);
  }
  EXPECT_TRUE(backend.LogStartingWith("box ").empty());  // the owner's Cancel would have asked
  EXPECT_EQ(owner.writes, 0);
  EXPECT_EQ(owner.rbuttons, 0);
  EXPECT_EQ(owner.m_comboPort.GetCurSel(), 0);
  EXPECT_TRUE(owner.IsWindowVisible());

  // Enabled again, it takes the same input: five of them ask to leave (answered Cancel), two press "&Run".
  for (int i = 0; i < 5; ++i) backend.AnswerBox(IDCANCEL);
  // Escape, Enter on "&Exit", Alt+F4, the close box and the click on "&Exit" ask; Alt+R and the
  // click on "&Run" count as writes. The last two cases select item 1 and release the right
  // button.
  for (const Case& c : cases) EXPECT_TRUE(c.input(owner.m_hWnd)) << c.name;
  // Delivers messages that may still be queued before the results are counted.
  PumpPending();
  EXPECT_EQ(backend.LogStartingWith("box ").size(), 5u);
  EXPECT_EQ(owner.writes, 2);
  EXPECT_EQ(owner.rbuttons, 1);
  EXPECT_EQ(owner.m_comboPort.GetCurSel(), 1);
}

TEST_F(DialogTest, CloseItemEnabledAgainLetsCloseThrough) {
  ExitDialog dlg;
  backend.AnswerBox(IDOK);
  // The first close box finds the item grayed and must do nothing. Enabling the item returns its
  // previous state, MF_GRAYED, and only the second close box asks, which uses up the single queued
  // answer.
  backend.Call([&] { dlg.GetSystemMenu(false)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED); })
      .CloseBox()
      .Call([&] { EXPECT_EQ(dlg.GetSystemMenu(false)->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED),
                            static_cast<int>(MF_GRAYED)); })
      .CloseBox();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(backend.LogStartingWith("box ").size(), 1u);
}

TEST_F(DialogTest, RightButtonReachesDialogOnlyOutsideControls) {
  ExitDialog dlg;
  ASSERT_TRUE(dlg.Create());
  CRect run = RectXYWH(195, 84, 55, 14);
  // The backend's mouse positions are in mapped coordinates, so the button's template rectangle is
  // converted before a point inside it is chosen.
  dlg.MapDialogRect(&run);
  backend.RButtonUp(5, 5).RButtonUp(run.left + 2, run.top + 2).RButtonUp(40, 80);  // 40,80: the "Choice:" label
  backend.RunScript();
  // The release over the button stays with the button. The one over the label passes through to
  // the dialog, in the dialog's own coordinates.
  EXPECT_EQ(dlg.rbuttons, 2);
  EXPECT_EQ(dlg.lastPoint, (CPoint{40, 80}));
}

TEST_F(DialogTest, UnscriptedBoxIsReportedAndAnsweredCancel) {
  ExitDialog dlg;
  // This test provokes the failure on purpose; with no handler set it is still collected in
  // Failures(), where it can be checked.
  backend.SetFailureHandler(nullptr);
  backend.Key(VK_ESCAPE).Key(VK_ESCAPE);
  // The unanswered question counts as Cancel, so the dialog is still open when the script ends.
  EXPECT_EQ(dlg.DoModal(), kModalFailed);
  ASSERT_EQ(backend.Failures().size(), 1u);
  EXPECT_EQ(backend.Failures()[0],
            "UNSCRIPTED box Confirmation: Do you wish to exit this program? [OKCANCEL,QUESTION]");
}

TEST_F(DialogTest, OkOnlyBoxAlwaysReturnsOk) {
  backend.AnswerBox(IDCANCEL);  // what Escape on a plain box gives
  // The log keeps the scripted answer, but the caller gets IDOK because a box with a single button
  // offers no other result.
  EXPECT_EQ(ui::MessageBox(nullptr, "Done.", "Notice", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_TRUE(backend.Logged("box Notice: Done. [OK,INFORMATION] -> CANCEL"));
}

TEST_F(DialogTest, FileDialogAnsweredFromScript) {
  const char* filter = "MOT File(*.mot)|*.mot||";
  // Answers are used in the order they are queued: the first dialog gets the path, the second is
  // cancelled.
  backend.AnswerFile("/tmp/own.mot");
  backend.AnswerFile(std::nullopt);
  CFileDialog first(true, nullptr, nullptr, 0, filter);
  EXPECT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(first.GetPathName(), "/tmp/own.mot");
  CFileDialog second(true, nullptr, nullptr, 0, filter);
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  EXPECT_EQ(backend.LogStartingWith("file "),
            (std::vector<std::string>{"file \"MOT File(*.mot)|*.mot||\" -> \"/tmp/own.mot\"",
                                      "file \"MOT File(*.mot)|*.mot||\" -> cancelled"}));
}

TEST_F(DialogTest, CursorKeyStateAndCommandLine) {
  HCURSOR before = SetCursor(LoadCursor(IDC_WAIT));
  // SetCursor() returned the cursor shown before, which may be null; the arrow then stands in for
  // it.
  SetCursor(before ? before : LoadCursor(IDC_ARROW));
  EXPECT_TRUE(backend.Logged("cursor wait"));
  EXPECT_FALSE(IsKeyDown(VK_CONTROL));
  backend.SetKeyDown(VK_CONTROL, true);
  // GetKeyState() reports a key that is down in its sign bit, so the result is negative.
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  const char* argv[] = {"program", "word"};
  struct App : CWinApp {
    bool InitInstance() override {
      args = CommandLine();
      // Returning false ends the run without a message loop, so RunApplication() returns at once;
      // the arguments are copied before that.
      return false;
    }
    std::vector<std::string> args;
  } app;
  EXPECT_EQ(RunApplication(app, 2, argv), 0);
  EXPECT_EQ(app.args, (std::vector<std::string>{"program", "word"}));
  EXPECT_EQ(AfxGetApp(), &app);
}

}  // namespace
