// The terminal a stream is written to, if any, and its size: the live views fit their lines to it.
#pragma once
#include <cstdio>
#include <optional>

namespace cli {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

bool IsTerminal(std::FILE* stream);
// The size the terminal behind stream reports, zeros included; nothing when there is no terminal to ask.
std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream);

}  // namespace cli
