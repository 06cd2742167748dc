// Stop requests on Windows come to a console control handler, which the system runs on a thread of its
// own: Ctrl-C, Ctrl-Break and the console's closing. They are given the C runtime's signal numbers, so
// that the portable code treats them as it treats signals elsewhere.
#include "shop/signal_hook.h"

#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <windows.h>

#include <array>

namespace shop {
namespace {

constexpr std::array<int, 3> kStopSignals{SIGINT, SIGBREAK, SIGTERM};

void (*g_handler)(int) = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
  void (*handler)(int) = g_handler;
  if (handler == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT: handler(SIGINT); return TRUE;
    case CTRL_BREAK_EVENT: handler(SIGBREAK); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: handler(SIGTERM); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

struct StopHandler::Saved {
  void (*previous)(int) = nullptr;
};

StopHandler::StopHandler(void (*handler)(int)) : saved_(std::make_unique<Saved>()) {
  saved_->previous = g_handler;
  g_handler = handler;
  // A process started in a group of its own (a batch's child) begins with Ctrl-C ignored.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopHandler::~StopHandler() {
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  g_handler = saved_->previous;
}

WakePipe::WakePipe() {
  int fds[2] = {-1, -1};
  if (::_pipe(fds, 256, _O_BINARY | _O_NOINHERIT) != 0) return;
  read_ = fds[0];
  write_ = fds[1];
}

WakePipe::~WakePipe() {
  if (write_ >= 0) ::_close(write_);
  if (read_ >= 0) ::_close(read_);
}

void WakePipe::Notify(int signal) const {
  if (write_ < 0) return;
  const auto byte = static_cast<unsigned char>(signal);
  (void)::_write(write_, &byte, 1);
}

std::vector<int> WakePipe::Take() {
  std::vector<int> signals;
  if (read_ < 0) return signals;
  const auto pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(read_));
  DWORD available = 0;
  while (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) != 0 && available > 0) {
    unsigned char byte = 0;
    if (::_read(read_, &byte, 1) != 1) break;
    signals.push_back(byte);
  }
  return signals;
}

void EndAtOnce(std::string_view message, int status) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  ::ExitProcess(static_cast<UINT>(status));
}

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails with an error already.
void IgnoreBrokenPipe() {}

// Windows has no file-size signal either: a write past a quota fails with an error.
void IgnoreFileSizeSignal() {}

bool IsStopSignal(int signal) {
  for (const int stop : kStopSignals) {
    if (signal == stop) return true;
  }
  return false;
}

std::string SignalText(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT (Ctrl-C)";
    case SIGBREAK: return "SIGBREAK (Ctrl-Break)";
    case SIGTERM: return "SIGTERM (console closed)";
    case SIGABRT: return "SIGABRT (Aborted)";
    case SIGSEGV: return "SIGSEGV (Segmentation fault)";
    default: return "signal " + std::to_string(signal);
  }
}

}  // namespace shop
