#include "station/child_console.h"

#include <windows.h>

namespace station {
namespace {

// The window itself ends by its own close, never by what its hidden console hears.
BOOL WINAPI IgnoreConsoleEvents(DWORD /*event*/) { return TRUE; }

}  // namespace

void ShareConsoleWithChildren() {
  if (::GetConsoleWindow() == nullptr && ::AllocConsole() != 0) {
    if (HWND console = ::GetConsoleWindow()) ::ShowWindow(console, SW_HIDE);
  }
  ::SetConsoleCtrlHandler(IgnoreConsoleEvents, TRUE);
}

}  // namespace station
