/*
 * Tests, writes to and measures the terminal behind a stream; a failed size request gives no
 * value, while a successful one may still report zero columns.
 */
#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace cli {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void WriteToTerminal(std::FILE* stream, const std::string& text) { std::fputs(text.c_str(), stream); }

std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace cli
