// hlx520-station: the shop's bench in a window, on wxWidgets.
#include <cstdio>

#include "station/station_app.h"
#include "ui/message_box.h"
#include "ui/wx/wx_session.h"

int main(int argc, char** argv) {
  if (const int status = station::AnswerEarly(argc, argv); status >= 0) return status;
  ui::SetAppTitle("HLX-520 Station");
  ui::wx::WxSession session(argc, argv);
  if (!session.Ok()) {
    std::fprintf(stderr, "hlx520-station: cannot open the display (is DISPLAY set?)\n");
    return 1;
  }
  return station::RunStation(argc, argv);
}
