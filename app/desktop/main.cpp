// hlx520-updater: the desktop updater. The main dialog runs on real windows; the command line is read
// by the dialog itself (only the designer keyword means anything), apart from a lone --help or --version.
#include <cstdio>
#include <cstring>

#include "app/main_dialog.h"
#include "app/version_text.h"
#include "resources/templates/templates.h"
#include "ui/wx/wx_session.h"

namespace {

// What an operator may pass; the designer keyword stays out of it, as designers are told of it apart.
constexpr const char* kHelpText =
    "HLX-520 firmware updater, desktop window\n"
    "Usage: hlx520-updater [OPTIONS]\n"
    "\n"
    "Without options it opens its window: choose the port in \"Com Port:\" and press \"Write\".\n"
    "\n"
    "Options:\n"
    "  --help      Print this help message and exit\n"
    "  --version   Print the program's version and the version of the image it carries, and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window opens, so that it works without a display too.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", ProgramVersionText("hlx520-updater").c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelpText, stdout);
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
