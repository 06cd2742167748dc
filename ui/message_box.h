// Message boxes of the window layer. The active backend decides how a box is shown
// and answered; callers only see the button that ended it.
#pragma once
#include <string>

namespace ui {

class CWnd;

// Buttons (low nibble) and icons (second nibble) of a box.
inline constexpr unsigned MB_OK = 0x00000000u;
inline constexpr unsigned MB_OKCANCEL = 0x00000001u;
inline constexpr unsigned MB_ICONSTOP = 0x00000010u;
inline constexpr unsigned MB_ICONERROR = MB_ICONSTOP;
inline constexpr unsigned MB_ICONQUESTION = 0x00000020u;
inline constexpr unsigned MB_ICONWARNING = 0x00000030u;
inline constexpr unsigned MB_ICONINFORMATION = 0x00000040u;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Shows a modal box owned by `owner` (may be null) and returns IDOK or IDCANCEL.
int MessageBox(CWnd* owner, const std::string& text, const std::string& caption, unsigned type);

// A box whose caption is the application's title.
int AppMessageBox(const std::string& text, unsigned type = MB_OK);

// The application's title, used as the caption of AppMessageBox: empty until the program sets it at
// start-up.
std::string AppTitle();
void SetAppTitle(std::string title);

}  // namespace ui
