// hlx520-station.exe: the shop's bench in native Win32 windows; the same window and command line as on Linux.
#include "station/station_app.h"
#include "ui/message_box.h"
#include "ui/win32/win32_backend.h"

int main(int argc, char** argv) {
  if (const int status = station::AnswerEarly(argc, argv); status >= 0) return status;
  ui::SetAppTitle("HLX-520 Station");
  ui::win32::Win32Backend backend;
  if (!backend.Ok()) return 1;
  ui::ScopedBackend use(backend);
  return station::RunStation(argc, argv);
}
