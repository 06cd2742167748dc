// Dialogs built from templates, their data binding and the modal loop.
#pragma once
#include <string>

#include "ui/controls.h"
#include "ui/dialog_template.h"
#include "ui/message_map.h"
#include "ui/window.h"

namespace ui {

class CDialog;

struct CDataExchange {
  bool m_bSaveAndValidate = false;
  CDialog* m_pDlgWnd = nullptr;
};

// Binds `control` to the dialog's control `id` (attaches it to that control window once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// DoModal's result when the dialog could not be created, or when the backend gave up on it
// (a scripted backend whose script ran out).
inline constexpr INT_PTR kModalFailed = -1;

class CDialog : public CWnd {
 public:
  explicit CDialog(int templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Creates the dialog from its template (hidden), runs OnInitDialog, shows it, disables the owner,
  // and runs the modal loop until EndDialog. Returns the EndDialog result or kModalFailed.
  virtual INT_PTR DoModal();
  // Creates the dialog without a modal loop (tests and backends drive it with PumpPending); it is shown
  // after OnInitDialog like a modal one.
  bool Create(CWnd* parent = nullptr);
  // Ends the modal loop after the current message; the window goes when DoModal returns.
  void EndDialog(int result);
  bool IsEnded() const { return ended_; }
  int GetResult() const { return result_; }
  int GetTemplateId() const { return templateId_; }

  virtual bool OnInitDialog();  // base: UpdateData(false); returns true = give the focus to the first tab stop
  virtual void OnOK();          // base: UpdateData(true), EndDialog(IDOK)
  virtual void OnCancel();      // base: EndDialog(IDCANCEL)
  virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
  bool UpdateData(bool saveAndValidate = true);

  // Control helpers by id.
  void SetDlgItemText(int id, const std::string& text);
  std::string GetDlgItemText(int id) const;
  void CheckDlgButton(int id, int check);
  int IsDlgButtonChecked(int id) const;
  // Dialog units to pixels with the dialog's base units (as the active backend renders it).
  void MapDialogRect(CRect* rect) const;

  const MessageMap* GetMessageMap() const override;

 protected:
  CWnd* m_pParentWnd;

 private:
  LRESULT HandleInitDialog(WPARAM, LPARAM);
  LRESULT HandleCommand(WPARAM, LPARAM);
  bool CreateFromTemplate(HWND owner);
  INT_PTR RunModalLoop();

  int templateId_;
  bool ended_ = false;
  int result_ = 0;
};

// Creates the windows of a dialog template (the dialog hidden, its controls as the template says);
// returns the dialog's handle. The dialog's window belongs to the calling thread.
HWND CreateDialogWindows(const DialogTemplate& tmpl, HWND owner);
// The dialog's pixel base units as the backend renders it (x per 4 units, y per 8 units).
CSize GetDialogBaseUnits(HWND dialog);

}  // namespace ui
