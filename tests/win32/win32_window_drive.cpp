// The updater's windows on the Win32 backend, driven as an operator would through the native controls
// (clicks, choices, keys and right-button releases go through the system's windows), one scenario a run:
//   write <com>  a whole Write into the simulated radio behind COM<com>: the port chosen in the list, Write
//                pressed, the question and the closing box answered OK, Exit pressed
//   startup      template 102 with its title, icon and controls at their template places; not resizable;
//                Exit answered Cancel changes nothing, then Escape and OK end the program
//   sends        an open message box still handles a worker's SendMessage
//   splash       the splash is painted centred at the bitmap's size during the port search, and goes
//   gesture      right-button releases with Ctrl held count up the hidden gesture; one without resets it
// With HLX520_SHOT_DIR set, the write stops at the main dialog, the question and the closing box, leaves
// <name>.wait there and goes on once it is gone (the script takes a screenshot and removes it).
// Prints one line per check and PASSED or FAILED last; exits 0 when every check held.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/main_dialog.h"
#include "app/splash_wnd.h"
#include "resources/templates/resource_ids.h"
#include "resources/templates/templates.h"
#include "tests/win32/drive_native.h"
#include "tests/win32/drive_steps.h"
#include "ui/ui.h"
#include "ui/win32/win32_backend.h"
#include "update/write_texts.h"

namespace {
using namespace std::chrono_literals;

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

struct Box {
  std::string text, caption;
  ui::UINT type = 0;
  int answer = 0;
};

// Runs its steps whenever the modal loop is idle: each waits for its condition, then acts.
class Drive : public ui::win32::Win32TestHooks {
 public:
  explicit Drive(ui::win32::Win32Backend& backend) : backend_(backend) {}

  std::function<int(const Box&)> answer = [](const Box&) { return ui::IDOK; };
  std::vector<Box> boxes;
  std::vector<ui::CRect> popups;
  std::map<int, bool> keys;

  Drive& When(std::function<bool()> condition, std::string what, std::function<void()> action) {
    steps_.When(std::move(condition), std::move(what), std::move(action));
    return *this;
  }
  bool Finished() const { return steps_.Finished(); }

  static CZR7081_UpdaterDlg* Main() { return dynamic_cast<CZR7081_UpdaterDlg*>(ui::AfxGetMainWnd()); }
  static ui::HWND MainHwnd() {
    CZR7081_UpdaterDlg* d = Main();
    return d ? d->m_hWnd : ui::HWND{};
  }
  void* Native(int id) const { return backend_.NativeWindow(ui::GetDlgItem(MainHwnd(), id)); }
  void* NativeMain() const { return backend_.NativeWindow(MainHwnd()); }
  bool MainReady() const {
    const ui::HWND m = MainHwnd();
    return m && ui::IsWindowVisible(m) && ui::IsWindowEnabled(m) && Native(ui::IDCANCEL) &&
           drive::IsEnabled(Native(ui::IDCANCEL)) && drive::IsVisible(NativeMain());
  }
  // A template rectangle in pixels as the system's dialog manager places it: position and size each
  // rounded to the nearest pixel.
  ui::CRect Pixels(ui::CRect du) const {
    const ui::CSize b = backend_.DialogBaseUnits(*ui::FindDialogTemplate(res::IDD_UPDATER_DIALOG));
    auto x = [&](int v) { return (v * b.cx + 2) / 4; };
    auto y = [&](int v) { return (v * b.cy + 4) / 8; };
    return ui::RectXYWH(x(du.left), y(du.top), x(du.Width()), y(du.Height()));
  }
  bool BoxShown(const std::string& caption, const std::string& text) const {
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.caption == caption && b.text == text; });
  }

  int AnswerBox(const std::string& text, const std::string& caption, ui::UINT type) override {
    return answer(Box{text, caption, type, 0});
  }
  void BoxEnded(const std::string& text, const std::string& caption, ui::UINT type, int id) override {
    std::printf("box %s: %s [0x%x] -> %s\n", caption.c_str(), text.c_str(), type, id == ui::IDOK ? "OK" : "CANCEL");
    std::fflush(stdout);
    boxes.push_back(Box{text, caption, type, id});
  }
  bool AnswersFiles() const override { return true; }
  std::optional<std::string> AnswerFile(const ui::FileDialogRequest&) override {
    Check(false, "no file dialog in these scenarios");
    return std::nullopt;
  }
  std::optional<bool> KeyOverride(int vk) const override {
    auto it = keys.find(vk);
    return it == keys.end() ? std::nullopt : std::optional<bool>(it->second);
  }
  void PopupPainted(const ui::CRect& rect) override { popups.push_back(rect); }

  void Idle() override { steps_.Idle(); }

 private:
  ui::win32::Win32Backend& backend_;
  drive::Steps steps_;
};

int RunUpdater() {
  std::vector<char*> args{const_cast<char*>("hlx520-updater")};
  CZR7081_UpdaterApp app;
  return ui::RunApplication(app, 1, args.data());
}

void Write(Drive& d, int com) {
  int confirmations = 0;
  bool completed = false;
  d.answer = [&](const Box& box) {
    if (box.caption == update::kConfirmCaption) {
      ++confirmations;
      Shot("question");
    }
    if (box.caption == update::kCompletedCaption && box.text == update::kCompletedText) {
      completed = true;
      Shot("write");
    }
    return ui::IDOK;
  };
  int ticks = 0;
  int highestBar = 0;
  bool locked = false;
  d.When([&] { return d.MainReady() && ++ticks > 5; }, "the main window", [&] {  // a moment, to be painted
     const drive::Rect client = drive::ClientRect(d.NativeMain());
     const ui::DialogTemplate* t = ui::FindDialogTemplate(res::IDD_UPDATER_DIALOG);
     const ui::CRect want = d.Pixels(ui::RectXYWH(0, 0, t->size.cx, t->size.cy));
     Check(client.right == want.right && client.bottom == want.bottom,
           "main dialog " + std::to_string(client.right) + "x" + std::to_string(client.bottom) +
               " px is its template's " + std::to_string(t->size.cx) + "x" + std::to_string(t->size.cy) +
               " dialog units");
     Shot("main");
     const auto combo = ui::GetWindowState(ui::GetDlgItem(d.MainHwnd(), res::IDC_COMBO_PORT));
     int index = -1;
     for (std::size_t i = 0; combo && i < combo->items.size(); ++i)
       if (combo->items[i].text == std::to_string(com)) index = static_cast<int>(i);
     Check(index >= 0, "COM" + std::to_string(com) + " is listed");
     if (index >= 0) drive::Select(d.Native(res::IDC_COMBO_PORT), index);
     drive::PostClick(d.Native(res::IDC_WRITE));
   })
      .When(
          [&] {
            highestBar = std::max(highestBar, drive::ProgressPos(d.Native(res::IDC_PROGRESS)));
            locked = locked || !drive::IsEnabled(d.Native(ui::IDCANCEL));
            return completed && d.MainReady();
          },
          "\"Writing completed.\" and the controls back",
          [&] {
            Check(drive::ProgressPos(d.Native(res::IDC_PROGRESS)) == 0, "the bar is emptied at the end");
            drive::PostClick(d.Native(ui::IDCANCEL));
          });
  Check(RunUpdater() == 0, "the updater ends with 0");
  Check(confirmations == 1, "one question before the Write");
  Check(completed, "the Write ends in \"Writing completed.\"");
  Check(highestBar > 0, "the native progress bar moved during the transfer");
  Check(locked, "Exit was disabled during the Write");
}

void Startup(Drive& d) {
  int confirmations = 0;
  d.answer = [&](const Box& box) {
    if (box.caption == "Confirmation") return ++confirmations == 1 ? ui::IDCANCEL : ui::IDOK;
    return ui::IDOK;
  };
  d.When([&] { return d.MainReady(); }, "the main window", [&] {
     Check(drive::Text(d.NativeMain()) == "HLX-520_Z_R_Updater(E1.00)", "the start-up title");
     Check(drive::HasIcon(d.NativeMain()), "the main window has the icon");
     Check(!drive::Resizable(d.NativeMain()), "the main window cannot be maximised or resized");
     for (int id : {ui::IDCANCEL, res::IDC_WRITE, res::IDC_PROGRESS, res::IDC_COMBO_PORT})
       Check(drive::IsVisible(d.Native(id)), "control " + std::to_string(id) + " is shown");
     for (int id : {ui::IDOK, res::IDC_HIDDEN_EDIT, res::IDC_OPEN, res::IDC_SPECIAL_SETTINGS})
       Check(!drive::IsVisible(d.Native(id)), "control " + std::to_string(id) + " is not shown");
     Check(drive::Text(d.Native(ui::IDCANCEL)) == "&Exit", "Exit's text");
     Check(drive::Text(d.Native(res::IDC_WRITE)) == "&Write", "Write's text");
     Check(drive::IsEnabled(d.Native(res::IDC_WRITE)), "Write is enabled");
     // Controls stand at their template rectangles (the drop-down list's height is its open list's).
     for (const ui::ControlTemplate& c : ui::FindDialogTemplate(res::IDD_UPDATER_DIALOG)->controls) {
       if (c.id <= 0 || !drive::IsVisible(d.Native(c.id))) continue;
       const drive::Rect got = drive::RectInParent(d.Native(c.id));
       const ui::CRect want = d.Pixels(c.rect);
       const bool heightCounts = c.kind != ui::WindowKind::kComboBox;
       auto text = [](int l, int t, int r, int b) {
         return std::to_string(l) + "," + std::to_string(t) + "-" + std::to_string(r) + "," + std::to_string(b);
       };
       Check(got.left == want.left && got.top == want.top && got.right == want.right &&
                 (!heightCounts || got.bottom == want.bottom),
             "control " + std::to_string(c.id) + " at " + text(got.left, got.top, got.right, got.bottom) +
                 ", its template rectangle " + text(want.left, want.top, want.right, want.bottom));
     }
     Check(drive::ProgressPos(d.Native(res::IDC_PROGRESS)) == 0, "the bar is empty");
     drive::PostClick(d.Native(ui::IDCANCEL));
   })
      .When([&] { return confirmations == 1 && d.MainReady(); }, "the first confirmation",
            [&] { drive::PostKey(d.NativeMain(), 0x1B /* Escape */); });
  Check(RunUpdater() == 0, "the updater ends with 0");
  Check(confirmations == 2, "Exit asked twice: Cancel stayed, OK left");
  Check(d.BoxShown("Confirmation", "Do you wish to exit this program?"), "the exit question");
}

void Sends(Drive& d) {
  std::atomic<bool> sent{false};
  bool sentWhileBoxOpen = false;
  int asked = 0;
  d.answer = [&](const Box& box) {
    if (box.caption != "Probe") return ui::IDOK;
    // The box stays open (its own loop runs) until the worker's send has been handled, for half a minute
    // at the most.
    sentWhileBoxOpen = sent.load();
    return sentWhileBoxOpen || ++asked > 100 ? ui::IDOK : 0;
  };
  std::thread worker;
  d.When([&] { return d.MainReady(); }, "the main window", [&] {
    const ui::HWND main = d.MainHwnd();
    worker = std::thread([&sent, main] {
      std::this_thread::sleep_for(50ms);
      ui::SendMessage(main, ui::WM_NULL, 0, 0);
      sent = true;
    });
    d.Main()->MessageBox("A box while a worker sends", "Probe", ui::MB_OK);
    drive::PostClick(d.Native(ui::IDCANCEL));
  });
  Check(RunUpdater() == 0, "the updater ends with 0");
  worker.join();
  Check(sentWhileBoxOpen, "the worker's send was handled while the box was open");
}

void Splash(Drive& d, ui::win32::Win32Backend& backend) {
  d.When([&] { return d.MainReady(); }, "the main window", [&] {
    Check(CSplashWnd::Current() == nullptr, "the splash is gone once the main window is ready");
    drive::PostClick(d.Native(ui::IDCANCEL));
  });
  Check(RunUpdater() == 0, "the updater ends with 0");
  Check(d.popups.size() == 1, "one splash picture painted");
  if (d.popups.empty()) return;
  const ui::CRect r = d.popups.back();
  const ui::CSize screen = backend.ScreenSize();
  Check(r.Width() == 438 && r.Height() == 270, "the splash is the bitmap's size");
  Check(std::abs(r.left - (screen.cx - 438) / 2) <= 1 && std::abs(r.top - (screen.cy - 270) / 2) <= 1,
        "the splash is centred");
}

void Gesture(Drive& d) {
  d.When([&] { return d.MainReady(); }, "the main window", [&] {
     d.keys[0x11] = true;  // Ctrl held
     // Two hits of the first two targets (top-left, then bottom-left corner, in dialog units).
     const ui::CRect a = d.Pixels(ui::RectXYWH(2, 2, 1, 1));
     const ui::CRect b = d.Pixels(ui::RectXYWH(2, 100, 1, 1));
     drive::PostRightUp(d.NativeMain(), a.left, a.top);
     drive::PostRightUp(d.NativeMain(), b.left, b.top);
   })
      .When([&] { return d.Main()->m_hiddenLevel == 2; }, "gesture level 2", [&] {
        d.keys[0x11] = false;
        drive::PostRightUp(d.NativeMain(), 1, 1);
      })
      .When([&] { return d.Main()->m_hiddenLevel == 0; }, "gesture level 0",
            [&] { drive::PostClick(d.Native(ui::IDCANCEL)); });
  Check(RunUpdater() == 0, "the updater ends with 0");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc >= 2 ? argv[1] : "";
  if (scenario.empty() || (scenario == "write" && argc != 3)) {
    std::fprintf(stderr, "usage: win32_window_drive write <com> | startup | sends | splash | gesture\n");
    return 2;
  }
  ui::SetAppTitle(res::kAppTitle);
  ui::win32::Win32Backend backend;
  if (!backend.Ok()) return 1;
  ui::ScopedBackend use(backend);
  Drive d(backend);
  backend.SetTestHooks(&d);
  if (scenario == "write") {
    Write(d, std::atoi(argv[2]));
  } else if (scenario == "startup") {
    Startup(d);
  } else if (scenario == "sends") {
    Sends(d);
  } else if (scenario == "splash") {
    Splash(d, backend);
  } else if (scenario == "gesture") {
    Gesture(d);
  } else {
    std::fprintf(stderr, "no scenario %s\n", scenario.c_str());
    return 2;
  }
  backend.SetTestHooks(nullptr);
  ui::WaitForThreads();
  Check(d.Finished(), "the drive ran to its end");
  std::printf("%s\n", g_failures == 0 ? "PASSED" : "FAILED");
  return g_failures == 0 ? 0 : 1;
}
