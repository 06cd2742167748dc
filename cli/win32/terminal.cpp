#include "cli/terminal.h"

#include <io.h>

#include <algorithm>

#include "cli/win32/console_mode.h"

namespace cli {

bool TakeVirtualTerminal(HANDLE output, const ConsoleModeCalls& calls) {
  DWORD mode = 0;
  if (calls.get(output, &mode) == 0) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  // Processed output stays on: the views' carriage returns and line feeds need it.
  return calls.set(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool IsTerminal(std::FILE* stream) {
  if (::_isatty(::_fileno(stream)) == 0) return false;
  return TakeVirtualTerminal(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))));
}

void WriteToTerminal(std::FILE* stream, const std::string& text) {
  const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  if (::GetConsoleMode(console, &mode) == 0) {
    std::fputs(text.c_str(), stream);
    return;
  }
  // What the C library still holds goes first, so the console shows the text in the order it was written.
  std::fflush(stream);
  for (std::size_t at = 0; at < text.size();) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 16384));
    if (::WriteConsoleA(console, text.data() + at, chunk, &written, nullptr) == 0 || written == 0) return;
    at += written;
  }
}

std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream) {
  const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(console, &info) == 0) return std::nullopt;
  // The window, not the buffer: the buffer of a classic console is often far wider than what shows.
  return TerminalSize{info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

}  // namespace cli
