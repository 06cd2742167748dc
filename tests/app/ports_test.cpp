// The start-up port search on serial lines of the test's own pinned to COM numbers, and the port choice.
#include <string>

#include "link/radio_com.h"
#include "resources/templates/resource_ids.h"
#include "tests/app/app_fixture.h"

namespace app_test {
namespace {

using PortSearch = MainDialogTest;

TEST_F(PortSearch, ListsThePortsInOrderAndSelectsTheFirst) {
  if (!CanAddPorts(2)) GTEST_SKIP() << kNoPortsHere;
  AddPort(3);
  AddPort(7);
  Start();
  EXPECT_TRUE(backend_.Logged("items 1007 [\"3\"=3,\"7\"=7]")) << backend_.LogText();
  EXPECT_EQ(dlg_->m_comboPort.GetCurSel(), 0);
  EXPECT_EQ(dlg_->m_firstPort, 3);
  EXPECT_TRUE(ui::IsWindowEnabled(dlg_->m_comboPort.m_hWnd));
  // The search ended on 20, which did not open; the choice moved the closed link to 3.
  EXPECT_EQ(radio_link::TheLink().m_nPort, 3);
  EXPECT_EQ(radio_link::TheLink().m_bOpen, 0);
  // The wait cursor covers the search and the arrow comes back after it.
  EXPECT_EQ(backend_.LogStartingWith("cursor "), (std::vector<std::string>{"cursor wait", "cursor arrow"}));
}

TEST_F(PortSearch, ALinkLeftOpenOnTheLastPortIsReopenedOnTheChosenOne) {
  if (!CanAddPorts(2)) GTEST_SKIP() << kNoPortsHere;
  const std::string com3 = AddPort(3);
  AddPort(20);
  Start();
  EXPECT_TRUE(backend_.Logged("items 1007 [\"3\"=3,\"20\"=20]")) << backend_.LogText();
  EXPECT_EQ(radio_link::TheLink().m_nPort, 3);
  EXPECT_EQ(radio_link::TheLink().m_bOpen, 1);
  EXPECT_EQ(radio_link::TheLink().LastPath(), com3);
}

TEST_F(PortSearch, NoPortLeavesTheListEmptyAndDisabled) {
  Start();
  EXPECT_EQ(dlg_->m_comboPort.GetCount(), 0);
  EXPECT_EQ(dlg_->m_firstPort, 0);
  EXPECT_FALSE(ui::IsWindowEnabled(dlg_->m_comboPort.m_hWnd));
  EXPECT_TRUE(backend_.LogStartingWith("box ").empty());
  // "&Write" follows the image alone; the link stays on the last number tried.
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(dlg_->m_hWnd, res::IDC_WRITE)));
  EXPECT_EQ(radio_link::TheLink().m_nPort, 20);
  EXPECT_EQ(radio_link::TheLink().m_bOpen, 0);
}

TEST_F(PortSearch, ChoosingAnotherPortMovesTheLink) {
  if (!CanAddPorts(3)) GTEST_SKIP() << kNoPortsHere;
  AddPort(3);
  const std::string com7 = AddPort(7);
  AddPort(20);
  Start();
  backend_.Select(res::IDC_COMBO_PORT, 1);
  Run();
  EXPECT_EQ(radio_link::TheLink().m_nPort, 7);
  EXPECT_EQ(radio_link::TheLink().m_bOpen, 1);
  EXPECT_EQ(radio_link::TheLink().LastPath(), com7);
}

TEST_F(PortSearch, KeysAndClicksPendingAtTheEndOfTheSearchAreDropped) {
  if (!CanAddPorts(1)) GTEST_SKIP() << kNoPortsHere;
  AddPort(3);
  // Input queued before the search stands for input given during it: both are pending when it ends.
  ui::CWnd other;
  ASSERT_TRUE(other.CreateEx(0, "test", ui::style::kPopup, 0, 0, 10, 10, ui::HWND{}));
  other.PostMessage(ui::WM_KEYDOWN, ui::VK_RETURN);
  other.PostMessage(ui::WM_CHAR, 'x');
  other.PostMessage(ui::WM_LBUTTONUP, 0, ui::MakeLParam(1, 1));
  other.PostMessage(ui::WM_RBUTTONUP, 0, ui::MakeLParam(1, 1));
  other.PostMessage(ui::WM_USER + 7);
  Start();
  ui::MSG msg;
  EXPECT_FALSE(ui::PeekMessage(&msg, ui::HWND{}, ui::WM_KEYFIRST, ui::WM_KEYLAST, ui::PM_NOREMOVE));
  EXPECT_FALSE(ui::PeekMessage(&msg, ui::HWND{}, ui::WM_MOUSEFIRST, ui::WM_MOUSELAST, ui::PM_NOREMOVE));
  ASSERT_TRUE(ui::PeekMessage(&msg, ui::HWND{}, ui::WM_USER + 7, ui::WM_USER + 7, ui::PM_REMOVE))
      << "other messages stay";
  EXPECT_EQ(msg.hwnd, other.m_hWnd);
}

TEST_F(PortSearch, FrontEndGivenItsPortSkipsTheSearch) {
  if (!CanAddPorts(1)) GTEST_SKIP() << kNoPortsHere;
  AddPort(3);
  radio_link::TheLink().SelectPort(9);
  dlg_ = std::make_unique<CZR7081_UpdaterDlg>();
  dlg_->SkipPortSearch();
  ASSERT_TRUE(dlg_->Create());
  EXPECT_EQ(dlg_->m_comboPort.GetCount(), 0);
  EXPECT_EQ(dlg_->m_firstPort, 0);
  EXPECT_EQ(radio_link::TheLink().m_nPort, 9) << "no number was tried";
  EXPECT_EQ(radio_link::TheLink().m_bOpen, 0);
  EXPECT_TRUE(backend_.LogStartingWith("cursor ").empty());
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(dlg_->m_hWnd, res::IDC_WRITE))) << "the rest of start-up ran";
}

TEST_F(PortSearch, EnterOnThePortListLeadsToTheExitConfirmation) {
  if (!CanAddPorts(1)) GTEST_SKIP() << kNoPortsHere;
  AddPort(3);
  Start();
  backend_.AnswerBox(ui::IDCANCEL);
  backend_.Focus(res::IDC_COMBO_PORT).Key(ui::VK_RETURN);
  Run();
  EXPECT_EQ(backend_.LogStartingWith("box "),
            std::vector<std::string>{"box Confirmation: Do you wish to exit this program? [OKCANCEL,QUESTION] -> CANCEL"});
  EXPECT_FALSE(dlg_->IsEnded());
}

}  // namespace
}  // namespace app_test
