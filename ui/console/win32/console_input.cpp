// The console's input on Windows: a plain line read; the interrupt ends the process's wait by itself.
#include <io.h>

#include "ui/console/console_input.h"

namespace ui::console_input {

std::optional<std::string> ReadLineUnlessInterrupted(std::FILE* in, int) { return ReadLine(in); }

bool IsTerminal(std::FILE* stream) { return stream && _isatty(_fileno(stream)) != 0; }

}  // namespace ui::console_input
