#include <windows.h>
#include <commctrl.h>

#include "tests/win32/drive_native.h"

namespace drive {

void PostClick(void* button) { PostMessageW(static_cast<HWND>(button), BM_CLICK, 0, 0); }

void Select(void* combo, int index) {
  HWND c = static_cast<HWND>(combo);
  SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
}

int ProgressPos(void* bar) { return static_cast<int>(SendMessageW(static_cast<HWND>(bar), PBM_GETPOS, 0, 0)); }

void ClientSize(void* window, int& cx, int& cy) {
  RECT r{};
  GetClientRect(static_cast<HWND>(window), &r);
  cx = r.right;
  cy = r.bottom;
}

bool IsEnabled(void* window) { return IsWindowEnabled(static_cast<HWND>(window)) != FALSE; }

void Sleep(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

}  // namespace drive
