// Message boxes go to the active backend, which returns the button that ended them.
#include "ui/message_box.h"

#include <mutex>

#include "ui/backend.h"
#include "ui/window.h"

namespace ui {
namespace {
std::mutex g_titleMu;
std::string& TitleStorage() {
  static std::string title;  // the program sets its own
  return title;
}
}  // namespace

int MessageBox(CWnd* owner, const std::string& text, const std::string& caption, unsigned type) {
  const int answer = GetBackend().MessageBox(owner ? owner->m_hWnd : HWND{}, text, caption, type);
  // A box with only an OK button can only end with OK, whatever closed it.
  if ((type & 0x0Fu) == MB_OK) return IDOK;
  return answer == IDOK ? IDOK : IDCANCEL;
}

int AppMessageBox(const std::string& text, unsigned type) { return MessageBox(nullptr, text, AppTitle(), type); }

std::string AppTitle() {
  std::lock_guard lk(g_titleMu);
  return TitleStorage();
}

void SetAppTitle(std::string title) {
  std::lock_guard lk(g_titleMu);
  TitleStorage() = std::move(title);
}

}  // namespace ui
