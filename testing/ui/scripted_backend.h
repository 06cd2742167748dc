// A backend for tests: nothing is shown. It records every box, control change and paint in order as
// readable lines, answers boxes and file dialogs from queues of answers, and feeds a script of input
// actions to the modal loop whenever the loop has nothing to do. When the script runs out the modal loop
// ends with kModalFailed ("script exhausted" in the log). A box nobody answered is a test failure:
// it is logged as "UNSCRIPTED ...", reported to the failure handler, answered with Cancel, and ends the
// script so that nothing hangs. No bitmap exists until the test gives its size (SetBitmap).
//
// Log lines (controls by id, dialogs as dlg<template id>, popup windows as popup):
//   create dlg7 | destroy dlg7 | modal dlg7 | endmodal dlg7 2
//   text dlg7 "Title" | enable 12 0 | show 14 1 | focus 2 | check 21 1
//   items 11 ["3"=3,"7"=7] | sel 11 0 | range 13 0..10 | pos 13 4 | icon dlg7 5
//   closeitem dlg7 0 | minimized dlg7 1 | rect popup 293,249 438x270
//   box Caption: text [OKCANCEL,QUESTION] -> OK | file "Text(*.txt)|*.txt||" -> "/x.txt" (or -> cancelled)
//   cursor wait | cursor arrow | cursor none
//   paint popup bitmap 9 0,0 | paint popup text "..." Arial/17/500 center 219,107 | paint dlg7 icon 5 8,8
//   created 2001 label "Slot 2" (a control made on a shown dialog) | removed 2001 (destroyed, dialog stays)
//   font 2001 Arial 24 bold (or normal, or the weight; "font 2001 default" when it has none)
//   colors 2001 text=#RRGGBB back=#RRGGBB (either may be "none") | name 2001 Slot 2: FAIL, line hung up
//   size dlg7 640x480 (the Resize action) | scroll dlg7 3/10 page 4 (position/range)
#pragma once
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/backend.h"

namespace ui {

class ScriptedBackend : public Backend {
 public:
  // --- Answers, consumed in order by boxes and file dialogs.
  void AnswerBox(int answer);                              // IDOK or IDCANCEL
  // The box stays open until ready() holds, handling meanwhile what other threads send to this one (as a
  // box on the desktop does); then it is answered. Not ready within `timeout`: a failure, answered Cancel.
  void AnswerBoxWhen(std::function<bool()> ready, int answer,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
  void AnswerFile(std::optional<std::string> path);        // nothing = cancelled
  std::size_t PendingBoxAnswers() const { return boxAnswers_.size(); }

  // --- Input actions, run one at a time when the modal loop is idle (or by RunScript).
  // They act on the active dialog: the most recently created dialog that still exists.
  ScriptedBackend& Click(int id);
  ScriptedBackend& Select(int comboId, int index);
  ScriptedBackend& Key(int virtualKey);
  ScriptedBackend& SysKey(int virtualKey);
  ScriptedBackend& RButtonUp(int x, int y);                // pixels, client coordinates
  ScriptedBackend& CloseBox();
  ScriptedBackend& Focus(int id);
  ScriptedBackend& HoldKey(int virtualKey, bool down);
  // The user resizes the active dialog's frame to a client area of w x h pixels (WM_SIZE), or drags its
  // scroll bar to `position` (WM_VSCROLL).
  ScriptedBackend& Resize(int w, int h);
  ScriptedBackend& Scroll(int position);
  // Characters typed where no edit box takes them (WM_CHAR to the focused control, one per byte), and the
  // user's new text of edit box `id` (EN_CHANGE).
  ScriptedBackend& Type(const std::string& text);
  ScriptedBackend& EditText(int id, const std::string& text);
  ScriptedBackend& Call(std::function<void()> fn);         // test code inside the loop
  // Waits (blocking on the queue, dispatching) until pred() holds; a failure after `timeout`.
  ScriptedBackend& WaitUntil(std::function<bool()> pred,
                             std::chrono::milliseconds timeout = std::chrono::seconds(30));
  std::size_t PendingActions() const { return actions_.size(); }

  // Runs the remaining actions on modeless windows: each action, then every message it caused.
  void RunScript();

  // --- Immediate state.
  void SetKeyDown(int virtualKey, bool down);
  void SetBitmap(int resourceId, std::optional<CSize> size);  // nothing = the bitmap cannot be loaded
  HWND ActiveDialog() const;

  // --- Record.
  const std::vector<std::string>& Log() const { return log_; }
  std::vector<std::string> LogStartingWith(const std::string& prefix) const;  // e.g. "box "
  bool Logged(const std::string& line) const;
  void ClearLog() { log_.clear(); }
  std::string LogText() const;  // one line each, for failure messages
  const std::vector<std::string>& Failures() const { return failures_; }
  // Window model calls that came on another thread than the UI thread (they must never: the window layer
  // carries a worker's change over to the UI thread). Counted only, since the log is the UI thread's.
  int OffUiThreadCalls() const { return offUiThreadCalls_.load(); }
  // Called with every failure as it happens (tests pass ADD_FAILURE here).
  void SetFailureHandler(std::function<void(const std::string&)> handler) { onFailure_ = std::move(handler); }

  // Backend.
  void WindowCreated(HWND) override;
  void WindowDestroyed(HWND) override;
  void WindowChanged(HWND, Change) override;
  void ModalBegin(HWND) override;
  void ModalEnd(HWND, INT_PTR) override;
  IdleAction Idle(HWND) override;
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
  std::optional<std::string> FileOpenDialog(const FileDialogRequest& request) override;
  bool IsKeyDown(int virtualKey) override;
  void CursorChanged(HCURSOR) override;
  std::optional<CSize> BitmapSize(int resourceId) override;
  std::unique_ptr<PaintSurface> BeginPaint(HWND) override;

  static std::string NameOf(HWND hwnd);

 private:
  struct Action {
    std::string what;
    std::function<bool()> run;  // false = a failure (already reported)
  };
  ScriptedBackend& Add(std::string what, std::function<bool()> run);
  bool RunNextAction();
  void Fail(const std::string& what);
  bool OnUiThread();  // false: counted in offUiThreadCalls_

  struct BoxAnswer {
    int answer = 0;
    std::function<bool()> ready;  // null: at once
    std::chrono::milliseconds timeout{0};
  };

  std::deque<BoxAnswer> boxAnswers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::deque<Action> actions_;
  std::set<int> keysDown_;
  std::map<int, std::optional<CSize>> bitmaps_;
  std::vector<HWND> dialogs_;
  std::set<std::uint32_t> destroyedTopLevel_;  // handles of dialogs and popups gone: their controls go silently
  std::vector<std::string> log_;
  std::vector<std::string> failures_;
  std::function<void(const std::string&)> onFailure_;
  std::atomic<int> offUiThreadCalls_{0};
};

}  // namespace ui
