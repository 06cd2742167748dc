// Native input for the Win32 window drive, in plain types (the drive itself sees no <windows.h>).
#pragma once

namespace drive {

// A click of a push button as the mouse gives it (BM_CLICK), posted so that it arrives from the loop.
void PostClick(void* button);
// A choice in a drop-down list as the operator makes it: the selection, then CBN_SELCHANGE to the dialog.
void Select(void* combo, int index);
// The native progress bar's position and the dialog's size in pixels (client area).
int ProgressPos(void* bar);
void ClientSize(void* window, int& cx, int& cy);
bool IsEnabled(void* window);
void Sleep(int ms);

}  // namespace drive
