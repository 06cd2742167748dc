// Control objects. Each is a thin handle on a control window that lives in a dialog: its calls are the
// control messages, so they work from any thread (a worker's PBM_SETPOS is carried out on the UI thread).
// Bind one to a dialog's control with DDX_Control in DoDataExchange.
#pragma once
#include <string>

#include "ui/window.h"

namespace ui {

class CButton : public CWnd {
 public:
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
};

class CComboBox : public CWnd {
 public:
  // Returns the new item's index, or CB_ERR.
  int AddString(const std::string& text);
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  // -1 clears the selection; returns CB_ERR for an index out of range (and clears it, as the control does).
  int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  DWORD_PTR GetItemData(int index) const;  // CB_ERR cast to DWORD_PTR for an index out of range
  int SetItemData(int index, DWORD_PTR data);
};

class CProgressCtrl : public CWnd {
 public:
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  void GetRange(int& lower, int& upper) const;
  // The position is clamped into the range; returns the previous position.
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};

}  // namespace ui
