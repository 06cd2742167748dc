// Operator input turned into posted messages.
#include "ui/input.h"

#include "ui/detail/core.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace ui {
namespace {
// A disabled top-level window takes no input at all, neither itself nor its controls: no keys, no clicks,
// no close box. (A dialog's owner is disabled while the dialog is up.)
bool TakesInput(HWND window) {
  const HWND top = detail::TopLevelOf(window);
  return top && IsWindowEnabled(top);
}

HWND KeyTarget(HWND dialog) {
  if (!TakesInput(dialog)) return {};
  auto s = GetWindowState(dialog);
  if (!s) return {};
  return s->focus && IsWindow(s->focus) ? s->focus : dialog;
}
}  // namespace

bool ClickButton(HWND dialog, int id) {
  if (!TakesInput(dialog)) return false;
  const HWND button = GetDlgItem(dialog, id);
  return button && PostMessage(button, BM_CLICK, 0, 0);
}

bool SelectComboItem(HWND dialog, int id, int index) {
  if (!TakesInput(dialog)) return false;
  const HWND combo = GetDlgItem(dialog, id);
  return combo && PostMessage(combo, detail::kSelectItem, static_cast<WPARAM>(index), 0);
}

bool PressKey(HWND dialog, int virtualKey) {
  const HWND target = KeyTarget(dialog);
  return target && PostMessage(target, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0);
}

bool PressSysKey(HWND dialog, int virtualKey) {
  const HWND target = KeyTarget(dialog);
  return target && PostMessage(target, WM_SYSKEYDOWN, static_cast<WPARAM>(virtualKey), 0);
}

bool TypeChar(HWND dialog, unsigned char character) {
  const HWND target = KeyTarget(dialog);
  return target && PostMessage(target, WM_CHAR, static_cast<WPARAM>(character), 0);
}

bool EditTextChanged(HWND edit, const std::string& text) {
  auto s = GetWindowState(edit);
  if (!s || s->kind != WindowKind::kEdit || (s->style & style::kReadOnly) || !detail::AcceptsInput(edit)) return false;
  bool changed = false;
  detail::Update(edit, Change::kText, [&](WindowState& st) {
    changed = st.text != text;
    st.text = text;
    return false;  // the native box already shows it
  });
  return !changed ||
         PostMessage(s->parent, WM_COMMAND, MakeWParam(static_cast<UINT>(s->id), EN_CHANGE), LParamFromHwnd(edit));
}

bool RightButtonUp(HWND dialog, CPoint client) {
  if (!TakesInput(dialog)) return false;
  const CSize base = GetDialogBaseUnits(dialog);
  HWND target = dialog;
  CPoint at = client;
  for (HWND c : GetChildWindows(dialog)) {
    auto s = GetWindowState(c);
    if (!s || !s->visible) continue;
    const CRect r{s->rect.left * base.cx / 4, s->rect.top * base.cy / 8, s->rect.right * base.cx / 4,
                  s->rect.bottom * base.cy / 8};
    // Group boxes and labels let clicks through to the dialog, as they do on the desktop.
    if (s->kind == WindowKind::kGroupBox || s->kind == WindowKind::kLabel) continue;
    if (r.PtInRect(client)) {
      target = c;
      at = CPoint{client.x - r.left, client.y - r.top};
      break;
    }
  }
  return PostMessage(target, WM_RBUTTONUP, 0, MakeLParam(at.x, at.y));
}

bool PressCloseBox(HWND window) {
  auto s = GetWindowState(window);
  if (!s || !s->closeItemEnabled || !TakesInput(window)) return false;
  return PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace ui
