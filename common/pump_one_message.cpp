// One non-waiting pump step. System key-downs and quit requests are dropped first, so Alt-key commands
// and requests to quit have no effect while a command pumps this way.
#include "common/pump_one_message.h"

#include "ui/message_queue.h"

namespace common {
void PumpOneMessage() {
  ui::MSG msg;
  ui::PeekMessage(&msg, ui::HWND{}, ui::WM_SYSKEYDOWN, ui::WM_SYSKEYDOWN, ui::PM_REMOVE);
  ui::PeekMessage(&msg, ui::HWND{}, ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE);
  if (ui::PeekMessage(&msg, ui::HWND{}, 0, 0, ui::PM_REMOVE)) {
    ui::TranslateMessage(&msg);
    ui::DispatchMessage(&msg);
  }
}
}  // namespace common
