// The terminal a stream is written to, if any, and its size: the live views fit their lines to it.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

namespace cli {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// Whether stream is a terminal that a line can be redrawn on in place, with the carriage return and the
// cursor and erase sequences the live views write. A Windows console is asked for virtual-terminal
// processing here; one that refuses it counts as no terminal, so it gets plain lines as a pipe does.
bool IsTerminal(std::FILE* stream);
// Writes text with cursor or erase sequences to such a terminal. On a Windows console it goes through the
// console's own write call: some consoles (Wine's) draw the sequences only from it and show the C library's
// writes of them as text.
void WriteToTerminal(std::FILE* stream, const std::string& text);
// The size the terminal behind stream reports, zeros included; nothing when there is no terminal to ask.
std::optional<TerminalSize> TerminalSizeOf(std::FILE* stream);

}  // namespace cli
