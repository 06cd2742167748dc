// hlx_wx_tour <folder>: runs the desktop updater under the wx backend through a fixed tour and takes a
// PNG screenshot at each stop: the main window, a box of each type, Special Settings, the file chooser,
// the splash, the confirmation question, the speed hunt after it and a Write in progress against the
// simulated radio.
// scripts/screenshots.sh runs it under a virtual X server with a window manager.
#include <fcntl.h>

#include <wx/filedlg.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/main_dialog.h"
#include "app/splash_wnd.h"
#include "build_settings.h"
#include "resources/templates/resource_ids.h"
#include "testing/sim/sim_process.h"
#include "testing/wx/wx_driver.h"
#include "ui/wx/wx_impl.h"
#include "ui/wx/wx_session.h"
#include "update/write_texts.h"

namespace {
using namespace std::chrono_literals;
constexpr int kComNumber = 19;

std::string g_folder;
ui::wx::WxDriver* g_wx = nullptr;
bool g_failed = false;

CZR7081_UpdaterDlg* Main() { return dynamic_cast<CZR7081_UpdaterDlg*>(ui::AfxGetMainWnd()); }
ui::HWND MainHwnd() { return Main() ? Main()->m_hWnd : ui::HWND{}; }
ui::wx::WxDriver::NativeView View(ui::HWND h) { return g_wx->Inspect(h).value_or(ui::wx::WxDriver::NativeView{}); }
ui::wx::WxDriver::NativeView View(ui::HWND d, int id) { return View(ui::GetDlgItem(d, id)); }
wxFileDialog* OpenFileChooser() { return ui::wx::WxInternals::OpenFileDialog(g_wx->Backend()); }
bool MainReady() { return View(MainHwnd()).shown && View(MainHwnd()).enabled && View(MainHwnd(), ui::IDCANCEL).enabled; }

// The screen as it is now, trimmed to what is drawn on it; or only the window with this title, with the
// frame the window manager gives it.
// During a wait of the Write the native events must stay where they are: only the repaint has run.
void Shoot(const std::string& name, const std::string& window = "", bool handleEvents = true) {
  if (handleEvents) g_wx->ProcessNativeEvents();
  const std::string path = g_folder + "/" + name + ".png";
  const std::string command = window.empty() ? "import -window root -trim +repage '" + path + "'"
                                             : "import -frame -window '" + window + "' '" + path + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "hlx_wx_tour: cannot take %s\n", path.c_str());
    g_failed = true;
  } else {
    std::printf("%s\n", path.c_str());
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hlx_wx_tour <folder>\n");
    return 2;
  }
  g_folder = std::filesystem::absolute(argv[1]).string();
  radio_sim::SimProcess sim;
  const std::string simPath = sim.StartForTerminal(HLX520_RADIO_SIM, {"--pace"});
  if (simPath.empty()) {
    std::fprintf(stderr, "hlx_wx_tour: the simulated radio did not start\n");
    return 1;
  }
  ::setenv(("HLX520_COM" + std::to_string(kComNumber)).c_str(), simPath.c_str(), 1);

  // The file chooser opens in the working folder: one with firmware files named in both letter cases.
  const std::string files = g_folder + "/firmware-files";
  std::filesystem::create_directories(files);
  for (const char* name : {"A.MOT", "b.mot", "notes.txt"}) std::ofstream(files + "/" + name) << "S00600004844521B\n";
  std::filesystem::current_path(files);

  int wxArgc = 1;
  ui::wx::WxSession session(wxArgc, argv);
  if (!session.Ok()) {
    std::fprintf(stderr, "hlx_wx_tour: no display\n");
    return 1;
  }
  ui::wx::WxDriver wx(session.Backend());
  g_wx = &wx;
  wx.SetFailureHandler([](const std::string& f) {
    std::fprintf(stderr, "hlx_wx_tour: %s\n", f.c_str());
    g_failed = true;
  });
  // A box is shot by itself when its name is set here, the confirmation of a Write with the screen.
  std::string boxShot;
  wx.SetBoxAnswerer([&](const ui::wx::BoxRecord& box) {
    if (!boxShot.empty()) {
      Shoot(boxShot, box.caption);
    } else if (box.caption == update::kConfirmCaption) {
      Shoot("confirmation");
      Shoot("box-confirmation", box.caption);
    }
    return ui::IDOK;
  });

  bool shotWrite = false;
  std::size_t boxesBeforeWrite = 0;
  // The speed hunt after the restart that follows the question (a full update: the simulator's flash is
  // blank), shot from the repaint the Write's wait makes: buttons locked and the question box gone.
  bool shotHunt = false;
  std::optional<std::chrono::steady_clock::time_point> questionEnded;
  wx.SetRepaintWatcher([&] {
    const auto& boxes = g_wx->Boxes();
    for (std::size_t i = boxesBeforeWrite; !questionEnded && i < boxes.size(); ++i)
      if (boxes[i].caption == update::kConfirmCaption) questionEnded = std::chrono::steady_clock::now();
    // The restart pause is 1.5 s; the hunt follows it.
    if (shotHunt || !questionEnded || std::chrono::steady_clock::now() - *questionEnded < 1600ms) return;
    shotHunt = true;
    Shoot("write-hunting", "", false);
  });
  // A freshly shown window needs a moment before all of it is drawn.
  constexpr auto kFirstDrawing = 700ms;
  ui::HWND operatorWindow;
  wx.WaitUntil(MainReady, 60s, "the main window");
  wx.Pause(kFirstDrawing, "the first drawing");
  wx.Then([&] {
      Shoot("main-window");
      // One box of each type, with the system's own texts.
      const struct {
        const char* shot;
        const char* text;
        const char* caption;
        ui::UINT type;
      } boxes[] = {
          {"box-information", update::kCompletedText, update::kCompletedCaption, ui::MB_OK | ui::MB_ICONINFORMATION},
          {"box-warning", update::kCanceledText, update::kConfirmCaption, ui::MB_OK | ui::MB_ICONWARNING},
          {"box-question", "Do you wish to exit this program?", "Confirmation", ui::MB_OKCANCEL | ui::MB_ICONQUESTION},
          {"box-error", update::kGenericErrorText, update::kErrorCaption, ui::MB_OK | ui::MB_ICONERROR},
      };
      for (const auto& box : boxes) {
        boxShot = box.shot;
        Main()->MessageBox(box.text, box.caption, box.type);
      }
      boxShot.clear();
      operatorWindow = MainHwnd();
      g_wx->NativeClick(MainHwnd(), ui::IDCANCEL);  // the operator's window; the designer's comes next
    })
      .WaitUntil([&] { return MainHwnd() != operatorWindow && MainReady(); }, 60s, "the designer's main window");
  wx.Then([] { g_wx->NativeClick(MainHwnd(), res::IDC_SPECIAL_SETTINGS); })
      .WaitUntil([] { return View(g_wx->FindDialog(res::IDD_SPECIAL_SETTINGS)).shown; }, 10s, "Special Settings");
  wx.Pause(kFirstDrawing, "the first drawing");
  wx.Then([] {
      Shoot("special-settings");
      g_wx->NativeClick(g_wx->FindDialog(res::IDD_SPECIAL_SETTINGS), res::IDC_USE_OWN_FILE);
    })
      .WaitUntil([] { return View(g_wx->FindDialog(res::IDD_SPECIAL_SETTINGS), res::IDC_REFER).enabled; }, 10s, "Refer")
      // The real file chooser, in the folder of firmware files the tour made.
      .Then([] { g_wx->NativeClick(g_wx->FindDialog(res::IDD_SPECIAL_SETTINGS), res::IDC_REFER); })
      .WaitUntil([] { return OpenFileChooser() != nullptr; }, 10s, "the file chooser");
  wx.Pause(kFirstDrawing, "the first drawing");
  wx.Then([] {
      Shoot("file-chooser", "Open");
      OpenFileChooser()->EndModal(wxID_CANCEL);
    })
      .WaitUntil([] { return OpenFileChooser() == nullptr; }, 10s, "the file chooser closed")
      .Then([] { g_wx->NativeKey(g_wx->FindDialog(res::IDD_SPECIAL_SETTINGS), ui::VK_ESCAPE); })
      .WaitUntil(MainReady, 10s, "the main window again")
      .Then([] {
        CSplashWnd::EnableSplash(1);
        CSplashWnd::SetSplashTexts(ui::GetWindowText(MainHwnd()), "Checking COM Port Connection.....", "", "", "", "",
                                   "");
        CSplashWnd::ShowSplash(Main());
        Shoot("splash");
        CSplashWnd::HideSplash();
      })
      .Then([] {
        const auto items = View(MainHwnd(), res::IDC_COMBO_PORT).items;
        for (std::size_t i = 0; i < items.size(); ++i)
          if (items[i] == std::to_string(kComNumber)) g_wx->NativeSelect(MainHwnd(), res::IDC_COMBO_PORT, static_cast<int>(i));
      })
      .Then([&] {
        boxesBeforeWrite = g_wx->Boxes().size();
        g_wx->NativeClick(MainHwnd(), res::IDC_WRITE);
      })
      .WaitUntil(
          [&] {
            const auto bar = View(MainHwnd(), res::IDC_PROGRESS);
            if (!shotWrite && bar.range > 0 && bar.value * 3 >= bar.range) {
              shotWrite = true;
              Shoot("write-in-progress");
            }
            const auto& boxes = g_wx->Boxes();
            for (std::size_t i = boxesBeforeWrite; i < boxes.size(); ++i)
              if (boxes[i].text == update::kCompletedText) return true;
            return false;
          },
          600s, "the end of the Write")
      .WaitUntil(MainReady, 10s, "the controls back")
      .Then([] { g_wx->NativeClick(MainHwnd(), ui::IDCANCEL); });

  const std::string keyword = hlx520::build::kDesignerKeyword;
  const char* const args[] = {"hlx520-updater", keyword.c_str()};
  for (int argCount : {1, 2}) {
    CZR7081_UpdaterApp app;
    ui::RunApplication(app, argCount, args);
  }
  std::filesystem::current_path(g_folder);
  std::filesystem::remove_all(files);
  if (!shotHunt) {
    std::fprintf(stderr, "hlx_wx_tour: no repaint came during the speed hunt after the question\n");
    g_failed = true;
  }
  if (!shotWrite) {
    std::fprintf(stderr, "hlx_wx_tour: the Write ended before its progress could be shot\n");
    g_failed = true;
  }
  return g_failed ? 1 : 0;
}
