// The application's start-up routine: the main dialog is the whole program.
#include "app/main_dialog.h"

bool CZR7081_UpdaterApp::InitInstance() {
  CZR7081_UpdaterDlg dlg;
  m_pMainWnd = &dlg;
  const ui::INT_PTR result = dlg.DoModal();
  m_pMainWnd = nullptr;
  // A window that could not even be created is a failed run, not a normal exit.
  SetExitCode(result == ui::kModalFailed ? 1 : 0);
  return false;
}
