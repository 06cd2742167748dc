// Native input and native state for the Win32 window drive, in plain types (the drive itself sees no
// <windows.h>).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace drive {

// A click of a push button as the mouse gives it (BM_CLICK), posted so that it arrives from the loop.
void PostClick(void* button);
// A choice in a drop-down list as the operator makes it: the selection, then CBN_SELCHANGE to the dialog.
void Select(void* combo, int index);
// A key pressed on the focused control of a dialog (the dialog itself without one).
void PostKey(void* dialog, int virtualKey);
// The right button released at client pixels of a window.
void PostRightUp(void* window, int x, int y);

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
int ProgressPos(void* bar);
Rect ClientRect(void* window);
Rect RectInParent(void* control);  // in the parent's client pixels
bool IsEnabled(void* window);
bool IsVisible(void* window);
bool HasIcon(void* window);
bool Resizable(void* window);  // a sizing frame or a maximise box
std::string Text(void* window);
void Sleep(int ms);

// What the dynamic drive reads off the native windows.
bool Exists(void* window);
std::string ClassName(void* window);
std::uint32_t Style(void* window);
std::uint32_t ExStyle(void* window);
std::vector<void*> Children(void* dialog);  // in z-order, which is the dialog manager's tab order
void* Focused();
struct Font {
  void* handle = nullptr;  // WM_GETFONT
  std::string face;
  int height = 0, weight = 0;
};
Font FontOf(void* window);
bool GdiObjectAlive(void* object);  // a font or brush not yet deleted
// The colours a control (WM_CTLCOLORSTATIC to its dialog) or a dialog (WM_CTLCOLORDLG) paints with, on a
// fresh device context.
struct Colors {
  void* brush = nullptr;
  std::uint32_t text = 0, background = 0, brushColor = 0;
};
Colors ColorsOf(void* window);
std::uint32_t FaceColor();
// The name the system's accessibility, which screen readers ask, gives the window.
std::string AccessibleName(void* window);  // the system's colour of dialogs and their labels
bool CentredText(void* label);  // SS_CENTER and SS_CENTERIMAGE
Rect WindowRect(void* window);  // screen pixels
void SetWindowSize(void* window, int cx, int cy);  // the outer size, as a drag of the frame leaves it
struct Scroll {
  int min = 0, max = 0, page = 0, pos = 0;
};
Scroll VScroll(void* dialog);
// The dialog's own scroll bar moved as the mouse moves it (WM_VSCROLL with no control), handled now.
void SendVScroll(void* dialog, int code, int thumb);
void SendWheel(void* window, int delta);  // the mouse wheel turned over the window, handled now

}  // namespace drive
