// The wide-character forms of the system's names (IDC_ARROW and the like), whoever builds this file.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <commctrl.h>

#include "tests/win32/drive_native.h"
#include "ui/win32/text.h"

namespace drive {
namespace {
// Operates and reads real windows for the tests, which pass them as untyped pointers. Clicks, keys
// and right-button releases are posted, so they take effect only when the window's thread next
// handles messages. Select and the message-based queries are sent and return after the window has
// answered.
HWND H(void* w) { return static_cast<HWND>(w); }
}  // namespace

void PostClick(void* button) { PostMessageW(H(button), BM_CLICK, 0, 0); }

void Select(void* combo, int index) {
  HWND c = H(combo);
  SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // CB_SETCURSEL does not notify the parent, so the change message a user's choice would cause is
  // sent by hand.
  SendMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
}

void PostKey(void* dialog, int virtualKey) {
  HWND target = GetFocus();
  // Keys go to the focused control only if it belongs to this dialog, otherwise to the dialog
  // itself.
  if (!target || (target != H(dialog) && !IsChild(H(dialog), target))) target = H(dialog);
  PostMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
  // Bits 30 and 31 mark a key that was down and is now released; the low 1 is the repeat count.
  PostMessageW(target, WM_KEYUP, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(0xC0000001u));
}

void PostRightUp(void* window, int x, int y) { PostMessageW(H(window), WM_RBUTTONUP, 0, MAKELPARAM(x, y)); }

int ProgressPos(void* bar) { return static_cast<int>(SendMessageW(H(bar), PBM_GETPOS, 0, 0)); }

Rect ClientRect(void* window) {
  RECT r{};
  GetClientRect(H(window), &r);
  return {r.left, r.top, r.right, r.bottom};
}

Rect RectInParent(void* control) {
  RECT r{};
  GetWindowRect(H(control), &r);
  // Two points convert both corners of the rectangle from screen to parent coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(H(control)), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right, r.bottom};
}

bool IsEnabled(void* window) { return IsWindowEnabled(H(window)) != FALSE; }
bool IsVisible(void* window) { return IsWindowVisible(H(window)) != FALSE; }
bool HasIcon(void* window) { return SendMessageW(H(window), WM_GETICON, ICON_BIG, 0) != 0; }

bool Resizable(void* window) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(H(window), GWL_STYLE));
  return (style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) != 0;
}

std::string Text(void* window) {
  // Longer text is cut to 511 characters plus the terminator.
  wchar_t text[512] = {};
  GetWindowTextW(H(window), text, 512);
  return ui::win32::Narrow(text);
}

void Sleep(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

}  // namespace drive
