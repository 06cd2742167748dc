// A whole Write through the real main dialog on native Win32 windows, against the simulated radio behind a
// COM port, driven as an operator would: the port chosen in the list, Write pressed, the question and the
// closing box answered OK, Exit pressed. Native clicks and choices go through the system's controls.
// With HLX520_SHOT_DIR set, the drive stops at the main dialog, the question and the closing box, leaves
// <name>.wait there and goes on once it is gone (the script takes a screenshot and removes it).
//   win32_write_drive.exe <com-number>     exit 0 when every check held
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "resources/templates/resource_ids.h"
#include "resources/templates/templates.h"
#include "tests/win32/drive_native.h"
#include "ui/ui.h"
#include "ui/win32/win32_backend.h"
#include "update/write_texts.h"

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  g_failures += ok ? 0 : 1;
}

// Waits (up to a minute) for the screenshot script to take the picture named `name`.
void Shot(const std::string& name) {
  const char* dir = std::getenv("HLX520_SHOT_DIR");
  if (!dir || !*dir) return;
  const std::string marker = std::string(dir) + "/" + name + ".wait";
  std::ofstream(marker) << name << '\n';
  for (int i = 0; i < 1200 && std::ifstream(marker).good(); ++i) drive::Sleep(50);
}

class Drive : public ui::win32::Win32TestHooks {
 public:
  Drive(ui::win32::Win32Backend& backend, int com) : backend_(backend), com_(com) {}

  int AnswerBox(const std::string& text, const std::string& caption, ui::UINT) override {
    if (caption == update::kConfirmCaption) {
      ++confirmations_;
      Shot("question");
    }
    if (caption == update::kCompletedCaption && text == update::kCompletedText) {
      completed_ = true;
      Shot("write");
    }
    return ui::IDOK;
  }
  void BoxEnded(const std::string& text, const std::string& caption, ui::UINT type, int answer) override {
    std::printf("box %s: %s [0x%x] -> %s\n", caption.c_str(), text.c_str(), type, answer == ui::IDOK ? "OK" : "CANCEL");
    std::fflush(stdout);
  }
  bool AnswersFiles() const override { return true; }
  std::optional<std::string> AnswerFile(const ui::FileDialogRequest&) override {
    Check(false, "no file dialog during a Write");
    return std::nullopt;
  }

  void Idle() override {
    if (busy_) return;
    busy_ = true;
    Step();
    busy_ = false;
  }

  int HighestBar() const { return highestBar_; }
  int Confirmations() const { return confirmations_; }
  bool Completed() const { return completed_; }
  bool Locked() const { return locked_; }

 private:
  enum class Stage { kWaitMain, kWriting, kExit };

  static ui::HWND Main() {
    ui::CWnd* w = ui::AfxGetMainWnd();
    return w ? w->m_hWnd : ui::HWND{};
  }
  void* Native(int id) const { return backend_.NativeWindow(ui::GetDlgItem(Main(), id)); }
  bool MainReady() const {
    const ui::HWND m = Main();
    return m && ui::IsWindowVisible(m) && ui::IsWindowEnabled(m) && Native(ui::IDCANCEL) &&
           drive::IsEnabled(Native(ui::IDCANCEL));
  }

  void Step() {
    switch (stage_) {
      case Stage::kWaitMain:
        if (!MainReady() || ++readyTicks_ < 5) return;  // a moment on screen, so that it is painted
        CheckMainSize();
        Shot("main");
        SelectPort();
        drive::PostClick(Native(res::IDC_WRITE));
        stage_ = Stage::kWriting;
        return;
      case Stage::kWriting:
        highestBar_ = std::max(highestBar_, drive::ProgressPos(Native(res::IDC_PROGRESS)));
        locked_ = locked_ || !drive::IsEnabled(Native(ui::IDCANCEL));
        if (completed_ && MainReady()) {
          Check(drive::ProgressPos(Native(res::IDC_PROGRESS)) == 0, "the bar is emptied at the end");
          drive::PostClick(Native(ui::IDCANCEL));
          stage_ = Stage::kExit;
        }
        return;
      case Stage::kExit: return;
    }
  }

  // The dialog's client area is its template's size in the system's dialog units (which round to the
  // nearest pixel).
  void CheckMainSize() {
    const ui::DialogTemplate* t = ui::FindDialogTemplate(res::IDD_UPDATER_DIALOG);
    const ui::CSize base = backend_.DialogBaseUnits(*t);
    int cx = 0;
    int cy = 0;
    drive::ClientSize(backend_.NativeWindow(Main()), cx, cy);
    Check(cx == (t->size.cx * base.cx + 2) / 4 && cy == (t->size.cy * base.cy + 4) / 8,
          "main dialog " + std::to_string(cx) + "x" + std::to_string(cy) + " px is its template's " +
              std::to_string(t->size.cx) + "x" + std::to_string(t->size.cy) + " dialog units");
  }

  void SelectPort() {
    const auto s = ui::GetWindowState(ui::GetDlgItem(Main(), res::IDC_COMBO_PORT));
    int index = -1;
    for (std::size_t i = 0; s && i < s->items.size(); ++i)
      if (s->items[i].text == std::to_string(com_)) index = static_cast<int>(i);
    Check(index >= 0, "COM" + std::to_string(com_) + " is listed");
    if (index >= 0) drive::Select(Native(res::IDC_COMBO_PORT), index);
  }

  ui::win32::Win32Backend& backend_;
  int com_;
  Stage stage_ = Stage::kWaitMain;
  bool busy_ = false;
  int readyTicks_ = 0;
  int highestBar_ = 0;
  int confirmations_ = 0;
  bool completed_ = false;
  bool locked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: win32_write_drive <com-number>\n");
    return 2;
  }
  ui::SetAppTitle(res::kAppTitle);
  ui::win32::Win32Backend backend;
  if (!backend.Ok()) return 1;
  ui::ScopedBackend use(backend);
  Drive drive(backend, std::atoi(argv[1]));
  backend.SetTestHooks(&drive);
  std::vector<char*> args{const_cast<char*>("hlx520-updater")};
  CZR7081_UpdaterApp app;
  const int status = ui::RunApplication(app, 1, args.data());
  backend.SetTestHooks(nullptr);
  ui::WaitForThreads();
  Check(status == 0, "the updater ends with 0 (it ended with " + std::to_string(status) + ")");
  Check(drive.Confirmations() == 1, "one question before the Write");
  Check(drive.Completed(), "the Write ends in \"Writing completed.\"");
  Check(drive.HighestBar() > 0, "the native progress bar moved during the transfer");
  Check(drive.Locked(), "Exit was disabled during the Write");
  std::printf("%s\n", g_failures == 0 ? "PASSED" : "FAILED");
  return g_failures == 0 ? 0 : 1;
}
