// The keyboard of a dialog: Escape, Enter, Tab, Alt+mnemonic and Alt+F4.
#include <algorithm>
#include <cctype>

#include "ui/detail/core.h"
#include "ui/dialog.h"
#include "ui/system.h"

namespace ui {
namespace {
// Turns key-down messages into dialog actions before they are dispatched. IsDialogMessage finds
// the dialog from the message's window and picks a helper, which sends a command, a click or a
// close request, or moves the focus. These are sent, not posted, so their handlers have run by the
// time it returns. True means the key is used up and the modal loop must not dispatch it as well.
bool IsButton(const WindowState& s) {
  return s.kind == WindowKind::kPushButton || s.kind == WindowKind::kCheckBox || s.kind == WindowKind::kRadioButton;
}

void Command(HWND dialog, int id) {
  // Packed like a button's own click notification, so CDialog::HandleCommand treats a key and a
  // click alike.
  SendMessage(dialog, WM_COMMAND, MakeWParam(static_cast<UINT>(id), BN_CLICKED), LParamFromHwnd(GetDlgItem(dialog, id)));
}

// Enter: the focused push button, otherwise the default push button (IDOK when there is none).
// A disabled button takes no command.
void Enter(HWND dialog) {
  auto d = GetWindowState(dialog);
  if (!d) return;
  int id = IDOK;
  if (auto f = GetWindowState(d->focus); f && f->kind == WindowKind::kPushButton && f->parent == dialog) {
    id = f->id;
  } else {
    for (HWND c : GetChildWindows(dialog)) {
      auto s = GetWindowState(c);
      if (s && s->kind == WindowKind::kPushButton && (s->style & style::kDefault)) {
        id = s->id;
        break;
      }
    }
  }
  const HWND button = GetDlgItem(dialog, id);
  // A missing button does not stop the command: Enter still sends IDOK to a dialog without an OK
  // button.
  if (button && !detail::AcceptsInput(button)) return;
  Command(dialog, id);
}

void Escape(HWND dialog) {
  const HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) return;  // nothing to cancel into while Cancel is disabled
  Command(dialog, IDCANCEL);
}

void Tab(HWND dialog, bool backwards) {
  std::vector<HWND> stops;
  for (HWND c : GetChildWindows(dialog))
    if (auto s = GetWindowState(c); s && (s->style & style::kTabStop) && s->visible && s->enabled) stops.push_back(c);
  if (stops.empty()) return;
  auto d = GetWindowState(dialog);
  auto it = std::find(stops.begin(), stops.end(), d ? d->focus : HWND{});
  std::size_t i = it == stops.end() ? 0 : static_cast<std::size_t>(it - stops.begin());
  // Adding the size before subtracting keeps the unsigned index from wrapping below zero. With
  // three stops, going back from 0 gives (0 + 3 - 1) % 3 = 2, and going forward from 2 gives 0.
  // When no stop has the focus, forward picks the first and backward the last.
  i = backwards ? (i + stops.size() - 1) % stops.size() : (it == stops.end() ? 0 : (i + 1) % stops.size());
  SetFocus(stops[i]);
}

bool Mnemonic(HWND dialog, int key) {
  const char want = static_cast<char>(std::toupper(key));
  for (HWND c : GetChildWindows(dialog)) {
    auto s = GetWindowState(c);
    if (!s || !IsButton(*s)) continue;
    const auto amp = s->text.find('&');
    // Skips texts with no '&' or with nothing after it; only the first '&' is looked at.
    if (amp == std::string::npos || amp + 1 >= s->text.size()) continue;
    if (std::toupper(static_cast<unsigned char>(s->text[amp + 1])) != want) continue;
    if (detail::AcceptsInput(c)) SendMessage(c, BM_CLICK, 0, 0);
    // A matching button that takes no input still uses up the key, and later buttons with the same
    // letter are not tried.
    return true;
  }
  return false;
}
}  // namespace

bool IsDialogMessage(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  const HWND dialog = detail::DialogOf(msg.hwnd);
  if (!dialog) return false;
  const int key = static_cast<int>(msg.wParam);
  if (msg.message == WM_SYSKEYDOWN) {
    if (key == VK_F4) {
      SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    }
    // The range test comes first because isalnum is defined only for unsigned char values and EOF.
    return key > 0 && key < 128 && std::isalnum(key) && Mnemonic(dialog, key);
  }
  switch (key) {
    case VK_ESCAPE:
      Escape(dialog);
      return true;
    case VK_RETURN:
      Enter(dialog);
      return true;
    case VK_TAB:
      Tab(dialog, IsKeyDown(VK_SHIFT));
      return true;
    default:
      return false;
  }
}

}  // namespace ui
