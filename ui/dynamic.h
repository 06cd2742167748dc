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

// 0x00BBGGRR, as Win32 keeps a colour.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

inline constexpr UINT WM_SIZE = 0x0005;     // lParam: MakeLParam(client width, client height) in pixels
inline constexpr UINT WM_VSCROLL = 0x0115;  // wParam: MakeWParam(SB_THUMBPOSITION, position)
inline constexpr UINT SB_THUMBPOSITION = 4;

namespace style {
inline constexpr DWORD kThickFrame = 1u << 18;  // a top-level window the user may resize; WM_SIZE tells
inline constexpr DWORD kBigText = 1u << 19;     // a label whose text is drawn centred, for a state word
}  // namespace style

// A control made on a dialog that exists (shown or not), placed at rect in dialog units, last in the tab
// order; null when the parent is no dialog. The backend hears WindowChanged(parent, Change::kChildren).
HWND CreateControl(HWND dialog, WindowKind kind, int id, const std::string& text, const CRect& rect, DWORD style);
// Moves a control (dialog units) or a top-level window (pixels); Change::kRect.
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
// Backends: the user resized the dialog's frame; posts WM_SIZE and keeps the size for GetClientSize.
void NotifyResized(HWND dialog, CSize clientPixels);

// A dialog with style::kVScroll shows a vertical scroll bar over [0, range) with page rows visible; the
// user's scroll posts WM_VSCROLL with the new position. Change::kScroll.
void SetScrollRange(HWND dialog, int range, int page);
void SetScrollPos(HWND dialog, int position);
// Backends: the user moved the scroll bar.
void NotifyScrolled(HWND dialog, int position);

}  // namespace ui
