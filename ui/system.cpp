// Icons, cursors, key state and screen metrics.
#include "ui/system.h"

#include <map>
#include <memory>
#include <mutex>

#include "ui/backend.h"

namespace ui {
namespace {
// Keeps the icon cache and the current cursor as process-wide state under one mutex, and asks the
// backend for key state and screen size. Handles are plain pointers to objects held here.
std::mutex g_mu;
const Cursor kArrow{IDC_ARROW};
const Cursor kWait{IDC_WAIT};
HCURSOR g_cursor = nullptr;
}  // namespace

HICON LoadIcon(int resourceId) {
  static std::map<int, std::unique_ptr<Icon>> icons;
  std::lock_guard lk(g_mu);
  // Slots are never erased and each Icon has its own allocation, so a returned pointer stays valid
  // as the map grows.
  auto& slot = icons[resourceId];
  if (!slot) slot = std::make_unique<Icon>(Icon{resourceId});
  return slot.get();
}

HCURSOR LoadCursor(int standardCursorId) {
  switch (standardCursorId) {
    case IDC_ARROW:
      return &kArrow;
    case IDC_WAIT:
      return &kWait;
    default:
      return nullptr;
  }
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous;
  {
    std::lock_guard lk(g_mu);
    previous = g_cursor;
    g_cursor = cursor;
  }
  // Called after the lock is released, so a backend may call GetCursor from the notification.
  // Setting the same cursor again notifies nobody.
  if (previous != cursor) GetBackend().CursorChanged(cursor);
  return previous;
}

HCURSOR GetCursor() {
  std::lock_guard lk(g_mu);
  return g_cursor;
}

short GetKeyState(int virtualKey) { return GetBackend().IsKeyDown(virtualKey) ? static_cast<short>(-32768) : 0; }

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return GetBackend().ScreenSize().cx;
    case SM_CYSCREEN:
      return GetBackend().ScreenSize().cy;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    default:
      return 0;
  }
}

}  // namespace ui
