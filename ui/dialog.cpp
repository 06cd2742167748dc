// Dialogs from templates, data binding and the modal loop.
#include "ui/dialog.h"

#include "ui/app.h"
#include "ui/backend.h"
#include "ui/detail/core.h"

namespace ui {
namespace {
// Builds a hidden dialog window and its controls from a registered template, ties it to a CDialog
// object and, for a modal dialog, pumps messages until ended_ is set. Create and DoModal share
// CreateFromTemplate, which attaches the object before sending WM_INITDIALOG so that the message
// map can reach OnInitDialog. EndDialog passes the outcome to the loop through ended_ and result_.
// A handler may destroy the window at almost any step, so handles are tested again after messages
// have run.
HWND FirstTabStop(HWND dialog) {
  for (HWND c : GetChildWindows(dialog)) {
    auto s = GetWindowState(c);
    if (s && (s->style & style::kTabStop) && s->visible && s->enabled) return c;
  }
  return {};
}
}  // namespace

HWND CreateDialogWindows(const DialogTemplate& tmpl, HWND owner) {
  WindowState d;
  d.kind = WindowKind::kDialog;
  d.parent = owner;
  d.id = tmpl.id;
  d.style = tmpl.style;
  d.rect = RectXYWH(0, 0, tmpl.size.cx, tmpl.size.cy);
  d.text = std::string(tmpl.caption);
  d.visible = false;
  d.dialogTemplate = &tmpl;
  const HWND dialog = detail::CreateRecord(d);
  for (const ControlTemplate& c : tmpl.controls)
    detail::CreateRecord(detail::ControlState(dialog, c.kind, c.id, std::string(c.text), c.rect, c.style));
  return dialog;
}

CSize GetDialogBaseUnits(HWND dialog) {
  auto s = GetWindowState(dialog);
  // The fallback makes one dialog unit two pixels both ways: 8 / 4 across and 16 / 8 down.
  if (!s || !s->dialogTemplate) return CSize{8, 16};
  return GetBackend().DialogBaseUnits(*s->dialogTemplate);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // An already attached control is left alone, so UpdateData can run this repeatedly in either
  // direction.
  if (!dx || !dx->m_pDlgWnd || control.m_hWnd) return;
  const HWND child = GetDlgItem(dx->m_pDlgWnd->m_hWnd, id);
  if (child) control.Attach(child);
}

CDialog::CDialog(int templateId, CWnd* parent) : m_pParentWnd(parent), templateId_(templateId) {}

CDialog::~CDialog() {
  if (m_hWnd && CWnd::FromHandle(m_hWnd) == this) {
    // Detaching first keeps the destruction messages away from an object whose derived part is
    // already gone.
    const HWND h = Detach();
    ui::DestroyWindow(h);
  }
}

bool CDialog::CreateFromTemplate(HWND owner) {
  const DialogTemplate* tmpl = FindDialogTemplate(templateId_);
  if (!tmpl || m_hWnd) return false;
  // Clears the previous outcome, so one object can be shown again after its window is gone.
  ended_ = false;
  result_ = 0;
  const HWND h = CreateDialogWindows(*tmpl, owner);
  Attach(h);
  owns_ = true;
  GetBackend().WindowCreated(h);
  SendMessage(WM_INITDIALOG, 0, 0);
  if (!m_hWnd) return false;  // destroyed during initialisation
  // OnInitDialog may already have called EndDialog; the dialog then stays hidden.
  if (!ended_) ShowWindow(SW_SHOW);
  return true;
}

bool CDialog::Create(CWnd* parent) {
  if (parent) m_pParentWnd = parent;
  return CreateFromTemplate(m_pParentWnd ? m_pParentWnd->m_hWnd : HWND{});
}

INT_PTR CDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : HWND{};
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    // The main window stands in as owner, except when this dialog is itself the main window.
    if (main && main != this && main->m_hWnd) owner = main->m_hWnd;
  }
  if (!CreateFromTemplate(owner)) return kModalFailed;
  // The owner takes no input while the dialog is up.
  const bool disableOwner = owner && ui::IsWindowEnabled(owner);
  if (disableOwner) ui::EnableWindow(owner, false);
  // Kept as a copy because m_hWnd may no longer name the window once handlers have destroyed it.
  const HWND self = m_hWnd;
  GetBackend().ModalBegin(self);
  const INT_PTR result = ended_ ? result_ : RunModalLoop();
  if (disableOwner) ui::EnableWindow(owner, true);
  if (IsWindow(self)) ui::ShowWindow(self, SW_HIDE);
  GetBackend().ModalEnd(self, result);
  if (IsWindow(self)) ui::DestroyWindow(self);  // WM_DESTROY still reaches this object
  return result;
}

INT_PTR CDialog::RunModalLoop() {
  const HWND self = m_hWnd;
  while (!ended_) {
    MSG msg;
    // The null handle takes messages for any window of this thread, not just the dialog's.
    if (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // PM_REMOVE has taken WM_QUIT off the queue, so it is posted again for the outer loop.
        PostQuitMessage(static_cast<int>(msg.wParam));  // the application's loop ends too
        return IDCANCEL;
      }
      if (!IsDialogMessage(msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      // The handler destroyed the window: a result given earlier by EndDialog still counts,
      // otherwise the dialog failed.
      if (!IsWindow(self)) return ended_ ? result_ : kModalFailed;
      continue;
    }
    // The backend is asked only when no message is pending; after kActed the queue is polled again
    // at once.
    switch (GetBackend().Idle(self)) {
      case IdleAction::kActed:
        break;
      case IdleAction::kAbort:
        return kModalFailed;
      case IdleAction::kWait:
        WaitMessage();
        break;
    }
  }
  return result_;
}

// Only records the outcome, so a second call before the loop looks replaces the first result.
void CDialog::EndDialog(int result) {
  ended_ = true;
  result_ = result;
  if (m_hWnd) detail::Notify(*detail::CurrentQueue());
}

bool CDialog::OnInitDialog() { return UpdateData(false); }

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange dx{saveAndValidate, this};
  DoDataExchange(&dx);
  return true;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  const bool setFocus = OnInitDialog();
  // OnInitDialog may have destroyed the window, hence the second test.
  if (setFocus && m_hWnd)
    if (const HWND first = FirstTabStop(m_hWnd)) ui::SetFocus(first);
  return setFocus ? 1 : 0;
}

LRESULT CDialog::HandleCommand(WPARAM wParam, LPARAM) {
  // The sign is restored from 16 bits, so a low word of 0xFFFF is id -1, not 65535.
  const int id = static_cast<std::int16_t>(LoWord(wParam));
  if (HiWord(wParam) != BN_CLICKED) return 0;
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
  return 0;
}

const MessageMap* CDialog::GetMessageMap() const {
  using M = MessageMapFor<CDialog>;
  // Built once on the first call and chained to the base map; the returned pointer stays valid
  // afterwards.
  static const M map(CWnd::GetMessageMap(), {
                                                M::Message(WM_INITDIALOG, &CDialog::HandleInitDialog),
                                                M::Message(WM_COMMAND, &CDialog::HandleCommand),
                                            });
  return &map;
}

void CDialog::SetDlgItemText(int id, const std::string& text) { ui::SetWindowText(ui::GetDlgItem(m_hWnd, id), text); }
std::string CDialog::GetDlgItemText(int id) const { return ui::GetWindowText(ui::GetDlgItem(m_hWnd, id)); }
void CDialog::CheckDlgButton(int id, int check) {
  ui::SendMessage(ui::GetDlgItem(m_hWnd, id), BM_SETCHECK, static_cast<WPARAM>(check), 0);
}
int CDialog::IsDlgButtonChecked(int id) const {
  return static_cast<int>(ui::SendMessage(ui::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0));
}

void CDialog::MapDialogRect(CRect* rect) const {
  if (!rect) return;
  // Multiplying before dividing limits rounding loss: 3 units at a base width of 7 give 21 / 4 = 5
  // pixels, whereas 3 * (7 / 4) would give 3.
  const CSize base = GetDialogBaseUnits(m_hWnd);
  *rect = CRect{rect->left * base.cx / 4, rect->top * base.cy / 8, rect->right * base.cx / 4,
                rect->bottom * base.cy / 8};
}

}  // namespace ui
