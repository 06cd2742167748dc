// A dialog for the tests of windows laid out at run time: a resizable frame with a scroll bar and two
// buttons, that records the sizes and scroll positions its message map receives.
#pragma once
#include <string>
#include <vector>

#include "ui/ui.h"

namespace test_ui {

inline constexpr int kBoardDialog = 30;
inline constexpr int kRetry = 3002;      // a button the tests make at run time
inline constexpr int kWorkOrder = 3003;  // an edit box the tests make at run time

inline constexpr ui::ControlTemplate kBoardControls[] = {
    {ui::WindowKind::kPushButton, ui::IDOK, "Start", ui::RectXYWH(5, 5, 50, 14),
     ui::style::kDefault | ui::style::kTabStop | ui::style::kVisible},
    {ui::WindowKind::kPushButton, ui::IDCANCEL, "Close", ui::RectXYWH(60, 5, 50, 14),
     ui::style::kTabStop | ui::style::kVisible},
};
// 200 x 100 dialog units: 400 x 200 pixels with the scripted backend's base units (8, 16).
inline const ui::DialogTemplate kBoard = {
    kBoardDialog, "Board", "Arial", 9,
    ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu | ui::style::kThickFrame | ui::style::kVScroll,
    ui::CSize{200, 100}, kBoardControls,
};

class BoardDialog : public ui::CDialog {
 public:
  BoardDialog() : CDialog(kBoardDialog) { ui::RegisterDialogTemplate(kBoard); }
  std::vector<ui::CSize> sizes;  // WM_SIZE
  std::vector<int> scrolls;      // WM_VSCROLL positions
  std::vector<ui::UINT> scrollRequests;
  int retries = 0;
  std::vector<std::string> workOrders;  // the edit box's text at each EN_CHANGE

 private:
  ui::LRESULT OnSize(ui::WPARAM, ui::LPARAM l) {
    const ui::CPoint p = ui::PointFromLParam(l);
    sizes.push_back(ui::CSize{p.x, p.y});
    return 0;
  }
  ui::LRESULT OnVScroll(ui::WPARAM w, ui::LPARAM) {
    scrollRequests.push_back(ui::LoWord(w));
    scrolls.push_back(static_cast<int>(ui::HiWord(w)));
    return 0;
  }
  void OnRetry() { ++retries; }
  void OnWorkOrderChange() { workOrders.push_back(GetDlgItemText(kWorkOrder)); }
  const ui::MessageMap* GetMessageMap() const override {
    using M = ui::MessageMapFor<BoardDialog>;
    static const M map(CDialog::GetMessageMap(), {
                                                     M::Message(ui::WM_SIZE, &BoardDialog::OnSize),
                                                     M::Message(ui::WM_VSCROLL, &BoardDialog::OnVScroll),
                                                     M::BnClicked(kRetry, &BoardDialog::OnRetry),
                                                     M::Command(kWorkOrder, ui::EN_CHANGE,
                                                                &BoardDialog::OnWorkOrderChange),
                                                 });
    return &map;
  }
};

// Attached to a control that has no window object of its own: records the characters it receives.
class CharRecorder : public ui::CWnd {
 public:
  std::string chars;
  ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override {
    if (message == ui::WM_CHAR) chars += static_cast<char>(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace test_ui
