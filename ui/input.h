// Input as an operator gives it, turned into posted messages for the window's thread. Backends call
// these for native input; the scripted backend for its script. Each returns false when the input
// cannot reach anything (no such window or control, or its top-level window is disabled), in which case
// nothing is posted.
#pragma once
#include <string>

#include "ui/types.h"

namespace ui {

// Posts BM_CLICK to control `id`: an enabled, visible button then checks itself if it is an automatic
// check box or radio button and notifies the dialog with BN_CLICKED; a disabled or hidden one ignores it.
bool ClickButton(HWND dialog, int id);
// Selects item `index` of combo box `id` and notifies the dialog with CBN_SELCHANGE (only when enabled
// and visible at the time it is handled).
bool SelectComboItem(HWND dialog, int id, int index);
// Posts WM_KEYDOWN for `virtualKey` to the dialog's focused control (or the dialog itself).
bool PressKey(HWND dialog, int virtualKey);
// Posts WM_SYSKEYDOWN (a key pressed with Alt held) the same way.
bool PressSysKey(HWND dialog, int virtualKey);
// A right-button release at `client` (pixels, dialog client coordinates): it goes to the visible child
// control under the point when there is one, otherwise to the dialog itself.
bool RightButtonUp(HWND dialog, CPoint client);
// A character typed while no edit box takes it (a barcode scanner types into the window from anywhere):
// posts WM_CHAR with `character` (ASCII, or one byte of a character's UTF-8 form) to the dialog's focused
// control, or the dialog itself.
bool TypeChar(HWND dialog, unsigned char character);
// The user changed the text of edit box `edit`: the model takes the text (the native box shows it already,
// so the backend hears nothing back) and the dialog gets WM_COMMAND EN_CHANGE when it differs. False for a
// read-only edit box, anything else, or one that takes no input.
bool EditTextChanged(HWND edit, const std::string& text);
// The window's close box: posts WM_SYSCOMMAND SC_CLOSE unless the Close item is grayed or the window is
// disabled.
bool PressCloseBox(HWND window);

}  // namespace ui
