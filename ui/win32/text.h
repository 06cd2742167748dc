// Text between the framework (8-bit, UTF-8 where valid) and the Win32 wide-character calls (UTF-16), and
// the file dialog's filter in the system's form. Plain code, no <windows.h>: it is tested on any system.
#pragma once
#include <string>
#include <string_view>

namespace ui::win32 {

// UTF-8 to UTF-16 code units; a byte that is no part of valid UTF-8 stands for itself (Latin-1), as in
// the wx backend, so that text from an old file still shows.
std::wstring Widen(std::string_view text);
// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view text);

// "Label|pattern|Label|pattern||" to the system's "Label\0pattern\0...\0\0"; pairs end at the first empty
// label (as with the wx backend) or pattern.
std::wstring SystemFilter(std::string_view filter);

}  // namespace ui::win32
