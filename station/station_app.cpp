#include "station/station_app.h"

#include <cstdio>

#include "shop/batch/children.h"
#include "station/child_console.h"
#include "station/options.h"
#include "ui/app.h"
#include "ui/message_box.h"

namespace station {
namespace {

class StationApp : public ui::CWinApp {
 public:
  explicit StationApp(WindowSettings settings) : settings_(std::move(settings)) {}
  bool InitInstance() override {
    StationWindow window(std::move(settings_));
    m_pMainWnd = &window;
    const ui::INT_PTR result = window.DoModal();
    m_pMainWnd = nullptr;
    SetExitCode(result == ui::kModalFailed ? 1 : 0);
    return false;
  }

 private:
  WindowSettings settings_;
};

}  // namespace

int AnswerEarly(int argc, const char* const* argv) {
  const Parsed parsed = ParseOptions(argc, argv);
  if (parsed.options) return -1;
  std::fputs(parsed.out.c_str(), stdout);
  std::fputs(parsed.err.c_str(), stderr);
  return parsed.status;
}

int RunStation(int argc, const char* const* argv) {
  shop::batch::NoteProgramPath(argc > 0 ? argv[0] : nullptr);
  const Parsed parsed = ParseOptions(argc, argv);
  if (!parsed.options) return parsed.status;
  WindowSettings settings;
  std::string error;
  if (!SettingsOf(*parsed.options, settings, error)) {
    ui::MessageBox({}, "The station file cannot be used: " + error, "HLX-520 Station", ui::MB_OK | ui::MB_ICONERROR);
    std::fprintf(stderr, "hlx520-station: the station file cannot be used: %s\n", error.c_str());
    return 2;
  }
  ShareConsoleWithChildren();
  StationApp app(std::move(settings));
  return ui::RunApplication(app, argc, argv);
}

}  // namespace station
