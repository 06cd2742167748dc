// Radio groups, automatic check boxes and hidden controls of a template; a popup window that paints and
// deletes itself.
#include <gtest/gtest.h>

#include "tests/ui/fixture.h"
#include "tests/ui/test_templates.h"

namespace {
using namespace ui;
using namespace test_ui;

class ControlsTest : public ScriptedTest {
 protected:
  ControlsTest() { RegisterTestTemplates(); }
};

class Options : public CDialog {
 public:
  explicit Options(CWnd* parent = nullptr) : CDialog(kOptionsDialog, parent) {}
  std::vector<int> clicks;

 protected:
  LRESULT OnCommand(WPARAM w, LPARAM) {
    const int id = static_cast<int>(LoWord(w));
    clicks.push_back(id);
    if (id == IDOK) OnOK();
    if (id == IDCANCEL) OnCancel();
    return 0;
  }
  const MessageMap* GetMessageMap() const override {
    using M = MessageMapFor<Options>;
    static const M map(CDialog::GetMessageMap(), {M::Message(WM_COMMAND, &Options::OnCommand)});
    return &map;
  }
};

TEST_F(ControlsTest, RadioGroupsCheckOneButtonEach) {
  Options dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.CheckDlgButton(kMedium, BST_CHECKED);
  dlg.CheckDlgButton(kTwoStop, BST_CHECKED);
  backend.Click(kFast).Click(kOneStop).Click(kSlow);  // kSlow: hidden
  backend.RunScript();
  EXPECT_EQ(dlg.IsDlgButtonChecked(kFast), BST_CHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kSlow), BST_UNCHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kMedium), BST_UNCHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kOneStop), BST_CHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kTwoStop), BST_UNCHECKED);
  // The second group's click left the first group alone and the hidden button took no click.
  EXPECT_EQ(dlg.clicks, (std::vector<int>{kFast, kOneStop}));
}

TEST_F(ControlsTest, CheckBoxesToggleAndDisabledControlsIgnoreClicks) {
  Options dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.GetDlgItem(kPick)->EnableWindow(false);
  backend.Click(kPlain).Click(kOwnFile).Click(kOwnFile).Click(kPick);
  backend.RunScript();
  EXPECT_EQ(dlg.IsDlgButtonChecked(kPlain), BST_CHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kOwnFile), BST_UNCHECKED);
  EXPECT_EQ(dlg.clicks, (std::vector<int>{kPlain, kOwnFile, kOwnFile}));
  dlg.SetDlgItemText(kPath, "/x/y.txt");
  EXPECT_EQ(dlg.GetDlgItemText(kPath), "/x/y.txt");
  EXPECT_TRUE(backend.Logged("text 28 \"/x/y.txt\""));
}

TEST_F(ControlsTest, ModalChildDisablesOwnerUntilItEnds) {
  Options owner;  // any dialog serves as the owner
  ASSERT_TRUE(owner.Create());
  Options child(&owner);
  bool ownerDisabled = false;
  backend.Call([&] { ownerDisabled = !owner.IsWindowEnabled(); }).Key(VK_ESCAPE);
  EXPECT_EQ(child.DoModal(), IDCANCEL);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

// A bitmap of the test's own; the scripted backend knows its size only because the test gives it.
constexpr int kPicture = 9;

// A splash-like popup: created at the bitmap's size, centred, painted at once, closed by its timer,
// deleted by itself.
class Popup : public CWnd {
 public:
  static inline Popup* current = nullptr;
  ~Popup() override { current = nullptr; }
  bool Make() {
    if (!bitmap.LoadBitmap(kPicture)) return false;
    const CSize size = bitmap.GetSize();
    return CreateEx(0, "", style::kPopup | style::kVisible, 0, 0, size.cx, size.cy, HWND{});
  }
  CBitmap bitmap;

 protected:
  int OnCreate(CREATESTRUCT* cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    CenterWindow();
    SetTimer(1, 5000);
    return 0;
  }
  void OnPaint() {
    CPaintDC dc(this);
    dc.DrawBitmap(bitmap.ResourceId(), 0, 0);
    dc.DrawText("Title line", FontSpec{"Arial", 17, FW_MEDIUM}, bitmap.GetSize().cx / 2, 107,
                TextAlign::kCenter);
    dc.DrawText("", FontSpec{"Arial", 15, FW_MEDIUM}, 410, 195, TextAlign::kRight);
  }
  void OnTimer(UINT_PTR) { DestroyWindow(); }
  void PostNcDestroy() override { delete this; }
  const MessageMap* GetMessageMap() const override {
    using M = MessageMapFor<Popup>;
    static const M map(CWnd::GetMessageMap(),
                       {M::Create(&Popup::OnCreate), M::Paint(&Popup::OnPaint), M::Timer(&Popup::OnTimer)});
    return &map;
  }
};

TEST_F(ControlsTest, PopupPaintsAndDeletesItself) {
  backend.SetBitmap(kPicture, CSize{438, 270});
  Popup::current = new Popup;
  ASSERT_TRUE(Popup::current->Make());
  Popup::current->UpdateWindow();
  EXPECT_TRUE(backend.Logged("rect popup 293,249 438x270"));
  EXPECT_TRUE(backend.Logged("paint popup bitmap 9 0,0"));
  EXPECT_TRUE(backend.Logged("paint popup text \"Title line\" Arial/17/500 center 219,107"));
  EXPECT_EQ(backend.LogStartingWith("paint popup text").size(), 1u);  // empty lines draw nothing
  // Its timer closes it when messages are dispatched (post it rather than wait five seconds).
  PostMessage(Popup::current->m_hWnd, WM_TIMER, 1, 0);
  PumpPending();
  EXPECT_EQ(Popup::current, nullptr);
  EXPECT_TRUE(backend.Logged("destroy popup"));
}

TEST_F(ControlsTest, PopupWithoutBitmapIsNotCreated) {
  Popup p;
  EXPECT_FALSE(p.Make());  // a bitmap the backend was never given
  backend.SetBitmap(kPicture, std::nullopt);
  EXPECT_FALSE(p.Make());  // one it cannot load
  EXPECT_FALSE(p.m_hWnd);
}

}  // namespace
