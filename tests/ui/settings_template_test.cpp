// Template 103: radio groups, automatic check boxes, hidden controls; a popup window that paints and
// deletes itself.
#include <gtest/gtest.h>

#include "tests/ui/fixture.h"

namespace {
using namespace ui;
using SettingsTemplateTest = ScriptedTest;

// Stands in for a settings dialog on the real template and keeps the order in which commands reach
// it, so a test can tell a click that was delivered from one that was swallowed.
class Settings : public CDialog {
 public:
  explicit Settings(CWnd* parent = nullptr) : CDialog(res::IDD_SPECIAL_SETTINGS, parent) {}
  std::vector<int> clicks;

 protected:
  // The id is recorded before the dialog may close, so the click that ends it is kept too. OK and
  // Cancel are passed on by hand because this handler takes WM_COMMAND for every control.
  LRESULT OnCommand(WPARAM w, LPARAM) {
    const int id = static_cast<int>(LoWord(w));
    clicks.push_back(id);
    if (id == IDOK) OnOK();
    if (id == IDCANCEL) OnCancel();
    return 0;
  }
  const MessageMap* GetMessageMap() const override {
    using M = MessageMapFor<Settings>;
    // Chained to the map of CDialog, so messages other than WM_COMMAND still find their handlers
    // there. Being static, it is built once and shared by all instances.
    static const M map(CDialog::GetMessageMap(), {M::Message(WM_COMMAND, &Settings::OnCommand)});
    return &map;
  }
};

TEST_F(SettingsTemplateTest, RadioGroupsCheckOneButtonEach) {
  Settings dlg;
  ASSERT_TRUE(dlg.Create());
  // Presets one button in each group without adding to clicks; the clicks below must then clear
  // these two.
  dlg.CheckDlgButton(res::IDC_BAUD_38400, BST_CHECKED);
  dlg.CheckDlgButton(res::IDC_STOP_BIT_2, BST_CHECKED);
  backend.Click(res::IDC_BAUD_57600).Click(res::IDC_STOP_BIT_1).Click(res::IDC_BAUD_19200);  // 19200: hidden
  backend.RunScript();
  EXPECT_EQ(dlg.GetCheckedRadioButton(1011, 1019), res::IDC_BAUD_57600);
  EXPECT_EQ(dlg.IsDlgButtonChecked(res::IDC_BAUD_38400), BST_UNCHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(res::IDC_STOP_BIT_1), BST_CHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(res::IDC_STOP_BIT_2), BST_UNCHECKED);
  // The stop-bit click left the baud group alone and the hidden button took no click.
  EXPECT_EQ(dlg.clicks, (std::vector<int>{res::IDC_BAUD_57600, res::IDC_STOP_BIT_1}));
}

TEST_F(SettingsTemplateTest, CheckBoxesToggleAndDisabledControlsIgnoreClicks) {
  Settings dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.GetDlgItem(res::IDC_REFER)->EnableWindow(false);
  // One click leaves the first box checked and two bring the second back to unchecked, yet each of
  // the three is recorded. The last one goes to the disabled button and leaves no trace.
  backend.Click(res::IDC_PLAIN_LINK).Click(res::IDC_USE_OWN_FILE).Click(res::IDC_USE_OWN_FILE).Click(res::IDC_REFER);
  backend.RunScript();
  EXPECT_EQ(dlg.IsDlgButtonChecked(res::IDC_PLAIN_LINK), BST_CHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(res::IDC_USE_OWN_FILE), BST_UNCHECKED);
  EXPECT_EQ(dlg.clicks, (std::vector<int>{res::IDC_PLAIN_LINK, res::IDC_USE_OWN_FILE, res::IDC_USE_OWN_FILE}));
  dlg.SetDlgItemText(res::IDC_OWN_FILE_PATH, "/x/y.mot");
  EXPECT_EQ(dlg.GetDlgItemText(res::IDC_OWN_FILE_PATH), "/x/y.mot");
  EXPECT_TRUE(backend.Logged("text 1017 \"/x/y.mot\""));
}

TEST_F(SettingsTemplateTest, ModalChildDisablesOwnerUntilItEnds) {
  Settings owner;  // any dialog serves as the owner
  ASSERT_TRUE(owner.Create());
  Settings child(&owner);
  bool ownerDisabled = false;
  // Queued before DoModal, which does not return until the dialog ends. The owner's state has to
  // be sampled from inside the script, since it is enabled again by the time DoModal returns.
  backend.Call([&] { ownerDisabled = !owner.IsWindowEnabled(); }).Key(VK_ESCAPE);
  EXPECT_EQ(child.DoModal(), IDCANCEL);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

// A splash-like popup: created at the bitmap's size, centred, painted at once, closed by its timer,
// deleted by itself.
class Popup : public CWnd {
 public:
  // Lets a test see the deletion: the destructor resets it, so a null here means the object is
  // gone.
  static inline Popup* current = nullptr;
  ~Popup() override { current = nullptr; }
  bool Make() {
    // The bitmap comes first because its size becomes the window size; without it no window is
    // created.
    if (!bitmap.LoadBitmap(res::IDB_SPLASH)) return false;
    const CSize size = bitmap.GetSize();
    return CreateEx(0, AfxRegisterWndClass(0, LoadCursor(IDC_ARROW)), "", style::kPopup | style::kVisible, 0, 0,
                    size.cx, size.cy, HWND{});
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
    dc.DrawText("HLX-520_Updater(E1.00)", FontSpec{"Arial", 17, FW_MEDIUM}, bitmap.GetSize().cx / 2, 107,
                TextAlign::kCenter);
    dc.DrawText("", FontSpec{"Arial", 15, FW_MEDIUM}, 410, 195, TextAlign::kRight);
  }
  // Destroying the window leads to PostNcDestroy, which deletes this object, so nothing may touch
  // a member after this call.
  void OnTimer(UINT_PTR) { DestroyWindow(); }
  // Requires an object made with new once its window exists.
  void PostNcDestroy() override { delete this; }
  const MessageMap* GetMessageMap() const override {
    using M = MessageMapFor<Popup>;
    static const M map(CWnd::GetMessageMap(),
                       {M::Create(&Popup::OnCreate), M::Paint(&Popup::OnPaint), M::Timer(&Popup::OnTimer)});
    return &map;
  }
};

TEST_F(SettingsTemplateTest, PopupPaintsAndDeletesItself) {
  Popup::current = new Popup;
  ASSERT_TRUE(Popup::current->Make());
  // Paints without waiting for the queue, so the log can be checked while the popup still exists.
  // With a 438x270 bitmap, 293 + 219 and 249 + 135 put its centre at 512,384, and the text is
  // centred at x = 438 / 2 = 219.
  Popup::current->UpdateWindow();
  EXPECT_TRUE(backend.Logged("rect popup 293,249 438x270"));
  EXPECT_TRUE(backend.Logged("paint popup bitmap 165 0,0"));
  EXPECT_TRUE(backend.Logged("paint popup text \"HLX-520_Updater(E1.00)\" Arial/17/500 center 219,107"));
  EXPECT_EQ(backend.LogStartingWith("paint popup text").size(), 1u);  // empty lines draw nothing
  // Its timer closes it when messages are dispatched (post it rather than wait five seconds).
  PostMessage(Popup::current->m_hWnd, WM_TIMER, 1, 0);
  PumpPending();
  EXPECT_EQ(Popup::current, nullptr);
  EXPECT_TRUE(backend.Logged("destroy popup"));
}

TEST_F(SettingsTemplateTest, PopupWithoutBitmapIsNotCreated) {
  backend.SetBitmap(res::IDB_SPLASH, std::nullopt);
  // May live on the stack only because Make fails before CreateEx: with no window, PostNcDestroy
  // never runs to delete it.
  Popup p;
  EXPECT_FALSE(p.Make());
  EXPECT_FALSE(p.m_hWnd);
}

}  // namespace
