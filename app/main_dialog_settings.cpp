// Placeholder until the Special Settings flow lands.
#include "app/main_dialog.h"

void CZR7081_UpdaterDlg::OnSpecialSettings() {}
