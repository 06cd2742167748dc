// Drives the desktop updater's windows for window tests and screenshots: answers the boxes and file
// dialogs, holds keys, reads back what the native windows show, gives input as the native events of a
// user's action, and runs scripts from the native event loop. It plugs into the wx backend through its
// test hooks for the life of the driver; only tests and test tools link it.
#pragma once
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/wx/wx_backend.h"
#include "ui/wx/wx_test_hooks.h"

class wxTimer;

namespace ui::wx {

class WxDriver : private WxTestHooks {
 public:
  explicit WxDriver(WxBackend& backend);
  ~WxDriver() override;
  WxDriver(const WxDriver&) = delete;
  WxDriver& operator=(const WxDriver&) = delete;

  WxBackend& Backend() { return backend_; }

  // When set, every message box is ended, once it has been on screen for a moment, with the answer
  // returned here (IDOK or IDCANCEL; 0 when the answerer has ended it itself, e.g. with BoxKey).
  using BoxAnswerer = std::function<int(const BoxRecord&)>;
  void SetBoxAnswerer(BoxAnswerer answerer) { boxAnswerer_ = std::move(answerer); }
  // When set, no file dialog is shown: this chooses the file (nothing = cancelled).
  using FileAnswerer = std::function<std::optional<std::string>(const FileDialogRequest&)>;
  void SetFileAnswerer(FileAnswerer answerer) { fileAnswerer_ = std::move(answerer); }
  // What the message box on screen shows, read from its widgets (for an answerer to look at).
  struct BoxView {
    std::string caption;
    std::string text;
    std::string icon;                  // the themed art it shows ("wxART_WARNING"...); empty = none
    std::vector<std::string> buttons;  // labels, left to right
    std::string defaultButton;
    CSize size;                        // the box's size on screen, in pixels
  };
  std::optional<BoxView> InspectOpenBox() const;
  // A key pressed in, or the close box of, the message box on screen; its answerer then returns 0.
  bool BoxKey(int virtualKey);
  bool BoxCloseBox();
  // Every box shown so far, in order.
  const std::vector<BoxRecord>& Boxes() const { return boxes_; }
  // While set, every modal loop gives up (kModalFailed) at its next idle moment.
  void SetAbort(bool abort);
  // A key reported as held (or released) whatever the keyboard says; nothing = the keyboard again.
  void OverrideKey(int virtualKey, std::optional<bool> down);

  // What the native window of hwnd shows, read back from the toolkit (tests compare it with the model).
  struct NativeView {
    bool shown = false;
    bool enabled = false;
    bool checked = false;    // check box, radio button
    std::string text;        // title, label, or edit box contents
    CRect rect;              // client pixels in its dialog; screen pixels for top-level windows
    int value = 0;           // progress bar position (from 0) and range
    int range = 0;
    int selection = -1;      // drop-down list
    std::vector<std::string> items;
    bool hasIcon = false;    // top-level windows
  };
  std::optional<NativeView> Inspect(HWND hwnd) const;
  // The open dialog built on this template, or null.
  HWND FindDialog(int templateId) const;
  // Every popup window shown so far: where it stood on screen and whether its picture reached the screen.
  const std::vector<PopupRecord>& Popups() const { return popups_; }
  // Handles the native events that are pending, without waiting.
  void ProcessNativeEvents();
  // Called after every repaint during a long wait of the UI thread (a speed hunt, a Write's pauses), when
  // scripts cannot run; it may look at the windows and the screen but must not handle native events.
  void SetRepaintWatcher(std::function<void()> watcher) { repaintWatcher_ = std::move(watcher); }

  // --- Scripts. Steps run one at a time from the native event loop, whatever modal loop or box is
  // running: an action, or a wait until a condition holds. A wait that outlasts its timeout is reported
  // to the failure handler and aborts the modal loops, so a script never hangs.
  WxDriver& Then(std::function<void()> action);
  WxDriver& WaitUntil(std::function<bool()> condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60), std::string what = "condition");
  // Lets the native event loop run for `length` (the window manager answers, a window draws itself).
  WxDriver& Pause(std::chrono::milliseconds length, std::string what = "a pause");
  std::size_t PendingSteps() const { return steps_.size(); }
  void SetFailureHandler(std::function<void(const std::string&)> handler) { onFailure_ = std::move(handler); }

  // --- Input as the toolkit delivers it: the native event a user's action produces on the native
  // control, so that it goes the whole way through the backend. False when there is no such control.
  bool NativeClick(HWND dialog, int id);              // button, check box or radio button
  bool NativeSelect(HWND dialog, int id, int index);  // drop-down list
  bool NativeKey(HWND dialog, int virtualKey, bool alt = false);
  bool NativeClose(HWND window);                      // the close box
  bool NativeRightUp(HWND dialog, CPoint client);

 private:
  struct Step {
    std::function<void()> action;
    std::function<bool()> condition;
    std::chrono::milliseconds timeout{0};
    std::string what;
  };
  void RunSteps();

  // WxTestHooks.
  bool AnswersBoxes() const override { return static_cast<bool>(boxAnswerer_); }
  int AnswerBox(const BoxRecord& box) override { return boxAnswerer_(box); }
  bool AnswersFiles() const override { return static_cast<bool>(fileAnswerer_); }
  std::optional<std::string> AnswerFile(const FileDialogRequest& request) override { return fileAnswerer_(request); }
  bool Aborting() const override { return abort_; }
  std::optional<bool> KeyOverride(int virtualKey) const override;
  void BoxEnded(const BoxRecord& box) override { boxes_.push_back(box); }
  void PopupPainted(const PopupRecord& popup) override { popups_.push_back(popup); }
  void Repainted() override {
    if (repaintWatcher_) repaintWatcher_();
  }

  WxBackend& backend_;
  BoxAnswerer boxAnswerer_;
  FileAnswerer fileAnswerer_;
  std::vector<BoxRecord> boxes_;
  std::vector<PopupRecord> popups_;
  std::map<int, bool> keyOverrides_;
  std::function<void()> repaintWatcher_;
  std::atomic<bool> abort_{false};

  std::deque<Step> steps_;
  std::optional<std::chrono::steady_clock::time_point> waitingSince_;
  bool runningStep_ = false;
  std::unique_ptr<wxTimer> stepTimer_;
  std::function<void(const std::string&)> onFailure_;
};

}  // namespace ui::wx
