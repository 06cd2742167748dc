// hlx520-updater: the desktop updater. The main dialog runs on real windows; the command line is read
// by the dialog itself (only the designer keyword means anything).
#include <cstdio>
#include <cstring>

#include "app/main_dialog.h"
#include "app/version_text.h"
#include "resources/templates/templates.h"
#include "ui/wx/wx_session.h"

int main(int argc, char** argv) {
  // Answered before any window opens, so that it works without a display too.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", ProgramVersionText("hlx520-updater").c_str());
    return 0;
  }
  ui::SetAppTitle(res::kAppTitle);
  ui::wx::WxSession session(argc, argv);
  if (!session.Ok()) {
    std::fprintf(stderr, "hlx520-updater: cannot open the display (is DISPLAY set?)\n");
    return 1;
  }
  CZR7081_UpdaterApp app;
  return ui::RunApplication(app, argc, argv);
}
