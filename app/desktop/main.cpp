// hlx520-updater: the desktop updater. The main dialog runs on real windows; the command line is read
// by the dialog itself (only the designer keyword means anything), apart from a lone --help or --version.
#include <cstdio>

#include "app/desktop/early_options.h"
#include "app/main_dialog.h"
#include "resources/templates/templates.h"
#include "ui/wx/wx_session.h"

int main(int argc, char** argv) {
  // Answered before any window opens, so that it works without a display too.
  if (const auto status = AnswerEarlyOption(argc, argv)) return *status;
  ui::SetAppTitle(res::kAppTitle);
  ui::wx::WxSession session(argc, argv);
  if (!session.Ok()) {
    std::fprintf(stderr, "hlx520-updater: cannot open the display (is DISPLAY set?)\n");
    return 1;
  }
  CZR7081_UpdaterApp app;
  return ui::RunApplication(app, argc, argv);
}
