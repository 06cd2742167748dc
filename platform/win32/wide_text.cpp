/*
 * Converts between UTF-8 and UTF-16 by calling the Win32 converter twice, first for the length and
 * then for the characters. Error messages from the system go through the same conversion.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace platform {

std::wstring WideOf(std::string_view utf8) {
  // The Win32 converter treats a length of zero as an error, so empty text returns before the
  // call.
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8Of(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::string Win32ErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own allocation in buffer, hence the
  // cast here and the LocalFree once the text is converted.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n == 0 ? "error " + std::to_string(code) : Utf8Of(std::wstring_view(buffer, n));
  if (buffer != nullptr) ::LocalFree(buffer);
  // Also drops the final full stop: "Access is denied.\r\n" becomes "Access is denied".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace platform
