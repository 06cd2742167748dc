// What the terminal backend asks of the operating system's console: whether a stream is a terminal, and
// a line of input that an interrupt can cut short. Each system answers in its own folder
// (ui/console/posix/console_input.cpp).
#pragma once
#include <cstdio>
#include <optional>
#include <string>

namespace ui::console_input {

// One line from `in`, read through the stream; nothing at end of input.
std::optional<std::string> ReadLine(std::FILE* in);

// One line from `in`, read so that nothing after it is taken; nothing at end of input or once
// `interruptFd` turns readable. Without a descriptor to wait on (no stream, or interruptFd -1), ReadLine.
std::optional<std::string> ReadLineUnlessInterrupted(std::FILE* in, int interruptFd);

// Whether the stream is a terminal (and not a file or a pipe).
bool IsTerminal(std::FILE* stream);

}  // namespace ui::console_input
