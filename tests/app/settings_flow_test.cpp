// The Special Settings flow of the main dialog on the scripted backend: cancelled, confirmed with the
// embedded image, and confirmed with an own file that is not valid and then switched back.
#include <gtest/gtest.h>

#include "app/main_dialog.h"
#include "resources/templates/resource_ids.h"
#include "tests/ui/fixture.h"

namespace {

class SettingsFlowTest : public ScriptedTest {
 protected:
  SettingsFlowTest() { backend.SetBitmap(res::IDB_SPLASH, ui::CSize{438, 270}); }  // the drawn splash picture
  CZR7081_UpdaterDlg dlg;
  ui::HWND H() const { return dlg.m_hWnd; }
  bool WriteEnabled() const { return ui::IsWindowEnabled(ui::GetDlgItem(H(), res::IDC_WRITE)); }
  bool ExitEnabled() const { return ui::IsWindowEnabled(ui::GetDlgItem(H(), ui::IDCANCEL)); }
  void OpenSettings() {
    backend.Call([&] { dlg.OnSpecialSettings(); });
  }
  // Leaves the main dialog through "&Exit", confirmed.
  void Leave() {
    backend.Click(ui::IDCANCEL);
    backend.AnswerBox(ui::IDOK);
  }
  void ExpectNoFailures() { EXPECT_TRUE(backend.Failures().empty()) << backend.LogText(); }
};

TEST_F(SettingsFlowTest, CancelAfterChangesLeavesSettingsTitleAndWriteAsTheyWere) {
  std::string title;
  std::uint16_t sums[3] = {};
  backend.Call([&] {
    title = ui::GetWindowText(H());
    sums[0] = dlg.m_midSum, sums[1] = dlg.m_highSum, sums[2] = dlg.m_lowSum;
  });
  // Inside the Special Settings loop: change everything, then Escape.
  OpenSettings();
  backend.Click(res::IDC_BAUD_57600).Click(res::IDC_STOP_BIT_1).Click(res::IDC_PLAIN_LINK).Key(ui::VK_ESCAPE);
  backend.Call([&] {
    EXPECT_EQ(dlg.m_settings.baudSelector, 5);
    EXPECT_EQ(dlg.m_settings.stopBits, 2);
    EXPECT_EQ(dlg.m_settings.plainLink, 0);
    EXPECT_EQ(ui::GetWindowText(H()), title);
    EXPECT_TRUE(WriteEnabled());
    EXPECT_EQ(dlg.m_midSum, sums[0]);
  });
  Leave();
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(title, "HLX-520_Z_R_Updater(E1.00)");
  ExpectNoFailures();
}

TEST_F(SettingsFlowTest, ConfirmedSettingsReloadTheEmbeddedImageUnderThePlainTitle) {
  std::uint16_t sums[3] = {};
  backend.Call([&] { sums[0] = dlg.m_midSum, sums[1] = dlg.m_highSum, sums[2] = dlg.m_lowSum; });
  OpenSettings();
  backend.Click(res::IDC_STOP_BIT_1).Click(res::IDC_PLAIN_LINK).Click(ui::IDOK);
  backend.Call([&] {
    EXPECT_EQ(dlg.m_settings.stopBits, 1);
    EXPECT_EQ(dlg.m_settings.plainLink, 1);
    EXPECT_EQ(ui::GetWindowText(H()), "HLX-520_Updater(E1.00.00)");
    EXPECT_TRUE(WriteEnabled());
    EXPECT_TRUE(ExitEnabled());
    EXPECT_EQ(dlg.m_midSum, sums[0]);
    EXPECT_EQ(dlg.m_highSum, sums[1]);
    EXPECT_EQ(dlg.m_lowSum, sums[2]);
  });
  Leave();
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  // Both buttons were disabled while the image was checked again.
  EXPECT_TRUE(backend.Logged("enable 1003 0"));
  EXPECT_TRUE(backend.Logged("enable 2 0"));
  ExpectNoFailures();
}

TEST_F(SettingsFlowTest, InvalidOwnFileThenBackToTheEmbeddedImage) {
  std::uint16_t midSum = 0;
  backend.Call([&] { midSum = dlg.m_midSum; });
  backend.AnswerFile(std::string("/nonexistent/own.mot"));
  backend.AnswerBox(ui::IDOK);  // the invalid-image box
  OpenSettings();
  backend.Click(res::IDC_USE_OWN_FILE).Click(res::IDC_REFER).Click(ui::IDOK);
  backend.Call([&] {
    EXPECT_EQ(ui::GetWindowText(H()), "HLX-520_Updater(Invalid Firm)");
    EXPECT_FALSE(WriteEnabled());
    EXPECT_TRUE(ExitEnabled());
    EXPECT_EQ(dlg.m_midSum, midSum) << "the sums keep their values";
    EXPECT_EQ(dlg.m_settings.ownFilePath, "/nonexistent/own.mot");
  });
  // Untick the own file: the embedded image comes back, the path is kept.
  OpenSettings();
  backend.Click(res::IDC_USE_OWN_FILE).Click(ui::IDOK);
  backend.Call([&] {
    EXPECT_EQ(ui::GetWindowText(H()), "HLX-520_Updater(E1.00.00)");
    EXPECT_TRUE(WriteEnabled());
    EXPECT_EQ(dlg.m_settings.useOwnFile, 0);
    EXPECT_EQ(dlg.m_settings.ownFilePath, "/nonexistent/own.mot");
  });
  Leave();
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(backend.LogStartingWith("box Error: The firmware file selected is not valid for this model.").size(), 1u);
  ExpectNoFailures();
}

}  // namespace
