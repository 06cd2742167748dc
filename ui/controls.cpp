// Control objects: thin wrappers over control messages.
#include "ui/controls.h"

namespace ui {

// Turns calls into control messages and casts the results back. AddString passes the address of
// the caller's string, which stays valid because SendMessage returns only after the message is
// handled.
int CComboBox::AddString(const std::string& text) {
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&text)));
}

DWORD_PTR CComboBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  // A nonzero wParam asks for the lower limit, zero for the upper.
  lower = static_cast<int>(SendMessage(PBM_GETRANGE, 1));
  upper = static_cast<int>(SendMessage(PBM_GETRANGE, 0));
}

}  // namespace ui
