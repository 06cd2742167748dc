// Native input and native state for the Win32 window drive, in plain types (the drive itself sees no
// <windows.h>).
#pragma once
#include <string>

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

}  // namespace drive
