// Interim implementation until the backends exist: boxes are printed to standard error and answered with Cancel
// when they ask a question, so nothing destructive is ever confirmed by default.
#include "ui/message_box.h"

#include <cstdio>

namespace ui {
namespace {
std::string& TitleStorage() {
  static std::string title = "HLX-520 Updater";
  return title;
}
}  // namespace

int MessageBox(CWnd*, const std::string& text, const std::string& caption, unsigned type) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return (type & 0x0Fu) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

int AppMessageBox(const std::string& text, unsigned type) { return MessageBox(nullptr, text, AppTitle(), type); }

const std::string& AppTitle() { return TitleStorage(); }
void SetAppTitle(std::string title) { TitleStorage() = std::move(title); }

}  // namespace ui
