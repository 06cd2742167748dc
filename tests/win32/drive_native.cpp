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
HWND H(void* w) { return static_cast<HWND>(w); }
}  // namespace

void PostClick(void* button) { PostMessageW(H(button), BM_CLICK, 0, 0); }

void Select(void* combo, int index) {
  HWND c = H(combo);
  SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // CB_SETCURSEL raises no notification of its own, so the parent is sent the CBN_SELCHANGE that a
  // choice by hand would bring.
  SendMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
}

void PostKey(void* dialog, int virtualKey) {
  HWND target = GetFocus();
  // GetFocus sees only the calling thread's focus; with none, or with one outside this dialog, the
  // key goes to the dialog itself.
  if (!target || (target != H(dialog) && !IsChild(H(dialog), target))) target = H(dialog);
  PostMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
  // Bits 30 and 31 mark a key that was down and is now released; the low word is a repeat count of
  // 1.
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
  // Maps both corners from screen to parent client pixels in one call, the RECT being read as two
  // POINTs.
  MapWindowPoints(HWND_DESKTOP, GetParent(H(control)), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right, r.bottom};
}

bool IsEnabled(void* window) { return IsWindowEnabled(H(window)) != FALSE; }
bool IsVisible(void* window) { return IsWindowVisible(H(window)) != FALSE; }
bool HasIcon(void* window) { return SendMessageW(H(window), WM_GETICON, ICON_BIG, 0) != 0; }

// Meant for top-level windows: WS_MAXIMIZEBOX shares its bit with WS_TABSTOP, so a child control
// that is a tab stop would answer true as well.
bool Resizable(void* window) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(H(window), GWL_STYLE));
  return (style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) != 0;
}

std::string Text(void* window) {
  wchar_t text[512] = {};
  GetWindowTextW(H(window), text, 512);
  return ui::win32::Narrow(text);
}

// The leading :: picks the system's Sleep; without it the function would call itself.
void Sleep(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

bool Exists(void* window) { return window && IsWindow(H(window)) != FALSE; }

std::string ClassName(void* window) {
  wchar_t name[64] = {};
  GetClassNameW(H(window), name, 64);
  return ui::win32::Narrow(name);
}

std::uint32_t Style(void* window) { return static_cast<std::uint32_t>(GetWindowLongPtrW(H(window), GWL_STYLE)); }
std::uint32_t ExStyle(void* window) { return static_cast<std::uint32_t>(GetWindowLongPtrW(H(window), GWL_EXSTYLE)); }

std::vector<void*> Children(void* dialog) {
  std::vector<void*> children;
  for (HWND c = GetWindow(H(dialog), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  return children;
}

void* Focused() { return GetFocus(); }

Font FontOf(void* window) {
  Font f;
  // A window that was never given a font answers 0 and draws in the system font; face, height and
  // weight then keep their defaults.
  f.handle = reinterpret_cast<void*>(SendMessageW(H(window), WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  if (f.handle && GetObjectW(static_cast<HFONT>(f.handle), sizeof(lf), &lf) != 0) {
    f.face = ui::win32::Narrow(lf.lfFaceName);
    f.height = lf.lfHeight;
    f.weight = lf.lfWeight;
  }
  return f;
}

bool GdiObjectAlive(void* object) { return object && GetObjectType(static_cast<HGDIOBJ>(object)) != 0; }

Colors ColorsOf(void* window) {
  Colors c;
  HWND w = H(window);
  HDC dc = CreateCompatibleDC(nullptr);
  // Marker colours: a handler that sets none leaves them in place, so text reads back as 0x030201
  // and background as 0x060504.
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkColor(dc, RGB(4, 5, 6));
  // A window without WS_CHILD is asked about itself; a control's colours are asked of its parent,
  // with the control in lParam.
  const bool dialog = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) == 0;
  const LRESULT r = dialog ? SendMessageW(w, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w))
                           : SendMessageW(GetParent(w), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(w));
  c.text = GetTextColor(dc);
  c.background = GetBkColor(dc);
  // Only the device context is ours to delete; the brush stays with whoever answered the message.
  DeleteDC(dc);
  c.brush = reinterpret_cast<void*>(r);
  LOGBRUSH lb{};
  if (r && GetObjectW(reinterpret_cast<HBRUSH>(r), sizeof(lb), &lb) != 0) c.brushColor = lb.lbColor;
  return c;
}

std::uint32_t FaceColor() { return GetSysColor(COLOR_3DFACE); }

bool CentredText(void* label) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(H(label), GWL_STYLE));
  // The type is a number within SS_TYPEMASK, not a flag: SS_ICON (3) also has the bit of SS_CENTER
  // (1), so the masked value is compared whole.
  return (style & SS_TYPEMASK) == SS_CENTER && (style & SS_CENTERIMAGE) != 0;
}

Rect WindowRect(void* window) {
  RECT r{};
  GetWindowRect(H(window), &r);
  return {r.left, r.top, r.right, r.bottom};
}

void SetWindowSize(void* window, int cx, int cy) {
  SetWindowPos(H(window), nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Scroll VScroll(void* dialog) {
  SCROLLINFO si{};
  // GetScrollInfo needs cbSize set beforehand; if it fails, the zeroed fields are returned.
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(H(dialog), SB_VERT, &si);
  return {si.nMin, si.nMax, static_cast<int>(si.nPage), si.nPos};
}

void SendVScroll(void* dialog, int code, int thumb) {
  SendMessageW(H(dialog), WM_VSCROLL, MAKEWPARAM(code, thumb), 0);
}

void SendWheel(void* window, int delta) {
  RECT r{};
  GetWindowRect(H(window), &r);
  // The delta travels as a signed high word, -120 as 0xFF88, and the point is in screen pixels,
  // here 10 in from the window's top left corner.
  SendMessageW(H(window), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(r.left + 10, r.top + 10));
}

}  // namespace drive
