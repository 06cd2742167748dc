// What a window laid out at run time needs beyond its template: controls created, moved and destroyed
// while it is shown, a font and colours of a control's own, a name for screen readers, a frame the user can
// resize (WM_SIZE), and a vertical scroll bar (WM_VSCROLL). Each has its Win32 meaning: CreateWindowEx of a
// child, MoveWindow, WM_SETFONT, WM_CTLCOLORSTATIC's colours, the accessible name of a control, WS_THICKFRAME
// and WS_VSCROLL. Every call may come from any thread, as the other state changes of ui/window.h.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ui/paint.h"
#include "ui/types.h"
#include "ui/window.h"

namespace ui {

// COLORREF and RGB are in ui/types.h, WM_SIZE, WM_VSCROLL and SB_THUMBPOSITION in ui/messages.h,
// style::kThickFrame and style::kBigText in ui/window.h, next to their kin.

// A control made on a dialog that exists (shown or not), placed at rect in dialog units, last in the tab
// order; null when the parent is no dialog or kind is no control's. Visible and enabled as style says
// (kVisible, kDisabled), as a template's control. The backend hears WindowChanged(parent, Change::kChildren);
// DestroyWindow of such a control tells it WindowDestroyed(control) while the dialog stays.
HWND CreateControl(HWND dialog, WindowKind kind, int id, const std::string& text, const CRect& rect, DWORD style);
// Moves a control or a dialog (dialog units) or a popup (pixels); Change::kRect. A dialog's client size is
// its new rect's until the user resizes it again.
void MoveWindow(HWND hwnd, const CRect& rect);

// The font of one control; nothing gives it the dialog's own again. Change::kFont.
void SetWindowFont(HWND hwnd, const std::optional<FontSpec>& font);
// Text and background colours of a label, a group box or a dialog; nothing is the system's. Change::kColors.
void SetWindowColors(HWND hwnd, std::optional<COLORREF> text, std::optional<COLORREF> background);
// What a screen reader says for the control; empty gives its text. Change::kAccessibleName.
void SetAccessibleName(HWND hwnd, const std::string& name);

// A dialog's client area in pixels as the backend shows it (its template size at first; what the user
// resized it to since).
CSize GetClientSize(HWND dialog);
// Backends: the user resized the dialog's frame; keeps the size for GetClientSize and posts WM_SIZE when it
// changed (so the first report of a size always does).
void NotifyResized(HWND dialog, CSize clientPixels);

// A dialog with style::kVScroll shows a vertical scroll bar over [0, range) with page rows visible; the
// user's scroll posts WM_VSCROLL with the new position. Change::kScroll.
void SetScrollRange(HWND dialog, int range, int page);
void SetScrollPos(HWND dialog, int position);
// Backends: the user moved the scroll bar; WM_VSCROLL is posted when the (clamped) position changed.
void NotifyScrolled(HWND dialog, int position);

}  // namespace ui
