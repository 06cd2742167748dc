// hlx520-updater.exe: the desktop updater on native Win32 windows; the same dialog and command line as on
// Linux.
#include "app/desktop/early_options.h"
#include "app/main_dialog.h"
#include "resources/templates/templates.h"
#include "ui/win32/win32_backend.h"

int main(int argc, char** argv) {
  if (const auto status = AnswerEarlyOption(argc, argv)) return *status;
  ui::SetAppTitle(res::kAppTitle);
  ui::win32::Win32Backend backend;
  if (!backend.Ok()) return 1;
  ui::ScopedBackend use(backend);
  CZR7081_UpdaterApp app;
  return ui::RunApplication(app, argc, argv);
}
