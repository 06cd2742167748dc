// The main dialog's controls around a Write, and the designers' hidden gesture.
#include <initializer_list>

#include "app/hidden_gesture.h"
#include "app/main_dialog.h"
#include "resources/templates/resource_ids.h"

namespace {
// The controls a Write disables and enables again, in this order; Special Settings follows only in designer
// mode, since it is never shown otherwise.
constexpr int kLockedControls[] = {res::IDC_OPEN, res::IDC_HIDDEN_EDIT, res::IDC_WRITE, ui::IDCANCEL,
                                   res::IDC_COMBO_PORT};

void SetControlsEnabled(CZR7081_UpdaterDlg& dlg, bool enable) {
  for (const int id : kLockedControls) ui::EnableWindow(ui::GetDlgItem(dlg.m_hWnd, id), enable);
  if (dlg.m_designerMode) ui::EnableWindow(ui::GetDlgItem(dlg.m_hWnd, res::IDC_SPECIAL_SETTINGS), enable);
  // The Close item goes with "&Exit": the close box must not end the window in the middle of a Write.
  dlg.GetSystemMenu(false)->EnableMenuItem(ui::SC_CLOSE, ui::MF_BYCOMMAND | (enable ? ui::MF_ENABLED : ui::MF_GRAYED));
}
}  // namespace

void CZR7081_UpdaterDlg::LockControls() { SetControlsEnabled(*this, false); }

void CZR7081_UpdaterDlg::UnlockControls() { SetControlsEnabled(*this, true); }

void CZR7081_UpdaterDlg::OnRButtonUp(ui::UINT flags, ui::CPoint point) {
  ui::CRect target = hidden_gesture::TargetFor(m_hiddenLevel);
  MapDialogRect(&target);
  m_hiddenLevel = hidden_gesture::NextLevel(m_hiddenLevel, ui::IsKeyDown(hidden_gesture::kKey), target, point);
  CWnd::OnRButtonUp(flags, point);
}
