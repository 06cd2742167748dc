// The console's input on Windows. A console's or a pipe's input cannot be waited on together with the
// interrupt's pipe, so a line waits in short sleeps on the input handle and looks at the interrupt
// between them.
#include "ui/console/console_input.h"

#include <io.h>
#include <windows.h>

namespace ui::console_input {
namespace {

constexpr DWORD kLookMs = 50;

bool PipeHasData(HANDLE pipe) {
  DWORD available = 0;
  return ::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) != 0 && available > 0;
}

// Whether the pipe has reached its end (its writer is gone and nothing is left).
bool PipeEnded(HANDLE pipe) {
  DWORD available = 0;
  return ::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0;
}

// Waits until the input has something to read or the interrupt came: true for input.
bool WaitForInput(HANDLE input, HANDLE interrupt) {
  const DWORD type = ::GetFileType(input);
  for (;;) {
    if (PipeHasData(interrupt)) return false;
    if (type == FILE_TYPE_PIPE) {
      if (PipeHasData(input) || PipeEnded(input)) return true;
      ::Sleep(kLookMs);
    } else if (type == FILE_TYPE_CHAR) {
      if (::WaitForSingleObject(input, kLookMs) == WAIT_OBJECT_0) return true;
    } else {
      return true;  // a file: always readable
    }
  }
}

}  // namespace

std::optional<std::string> ReadLineUnlessInterrupted(std::FILE* in, int interruptFd) {
  const int fd = in ? ::_fileno(in) : -1;
  if (fd < 0 || interruptFd < 0) return ReadLine(in);
  const auto input = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  const auto interrupt = reinterpret_cast<HANDLE>(::_get_osfhandle(interruptFd));
  std::string line;
  for (;;) {
    if (!WaitForInput(input, interrupt)) return std::nullopt;
    char c = 0;
    const int got = ::_read(fd, &c, 1);
    if (got <= 0) {
      // A console read that Ctrl-C cut short: the interrupt's pipe says so on the next look.
      if (::GetFileType(input) == FILE_TYPE_CHAR && ::GetLastError() == ERROR_OPERATION_ABORTED) continue;
      return line.empty() ? std::nullopt : std::optional<std::string>(line);
    }
    if (c == '\r') continue;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

bool IsTerminal(std::FILE* stream) { return stream && ::_isatty(::_fileno(stream)) != 0; }

}  // namespace ui::console_input
