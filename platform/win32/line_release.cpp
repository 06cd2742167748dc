// The line this process holds, for ReleaseOpenLine: closing the handle is all Windows needs to give the
// port back, and CloseHandle is safe from the console's control handler thread.
#include "platform/win32/line_release.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<HANDLE> g_openLine{INVALID_HANDLE_VALUE};
}  // namespace

void NoteLineOpened(HANDLE h) noexcept { g_openLine.store(h); }

void NoteLineClosed(HANDLE h) noexcept {
  HANDLE expected = h;
  g_openLine.compare_exchange_strong(expected, INVALID_HANDLE_VALUE);
}

bool ReleaseOpenLine() noexcept {
  const HANDLE h = g_openLine.exchange(INVALID_HANDLE_VALUE);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

}  // namespace platform
