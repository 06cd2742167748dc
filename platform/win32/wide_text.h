// UTF-8 inside the program, UTF-16 at the Win32 calls.
#pragma once
#include <string>
#include <string_view>

namespace platform {

std::wstring WideOf(std::string_view utf8);
std::string Utf8Of(std::wstring_view wide);
// The system's text for a Win32 error code, in UTF-8, without the trailing line break.
std::string Win32ErrorText(unsigned long code);

}  // namespace platform
