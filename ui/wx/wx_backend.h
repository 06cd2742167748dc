// The desktop backend: the framework's windows on wxWidgets. Dialogs become native dialogs with native
// controls at their template rectangles, kept in step with the window model; native input becomes the
// framework's messages. Only this folder includes wxWidgets.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/backend.h"

class wxWindow;

namespace ui::wx {

// One message box as it was asked for, and how it ended.
struct BoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type = 0;
  int answer = 0;
};

class WxBackend : public Backend {
 public:
  // Needs a running WxSession (wxWidgets initialised on this thread).
  WxBackend();
  ~WxBackend() override;
  WxBackend(const WxBackend&) = delete;
  WxBackend& operator=(const WxBackend&) = delete;

  // When set, every message box is shown as a box of our own and, once it has been on screen for a
  // moment, ended with the answer returned here (IDOK or IDCANCEL). Tests and screenshots use it.
  using BoxAnswerer = std::function<int(const BoxRecord&)>;
  void SetBoxAnswerer(BoxAnswerer answerer);
  // When set, no file dialog is shown: this chooses the file (nothing = cancelled).
  using FileAnswerer = std::function<std::optional<std::string>(const FileDialogRequest&)>;
  void SetFileAnswerer(FileAnswerer answerer);
  // Every box shown so far, in order.
  const std::vector<BoxRecord>& Boxes() const;
  // Tests: while set, every modal loop gives up (kModalFailed) at its next idle moment.
  void SetAbort(bool abort);
  // Tests: a key reported as held (or released) whatever the keyboard says; nothing = the keyboard again.
  void OverrideKey(int virtualKey, std::optional<bool> down);
  // The native window that shows hwnd, or null.
  wxWindow* NativeWindow(HWND hwnd) const;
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
  struct PopupRecord {
    CRect rect;
    bool painted = false;
  };
  const std::vector<PopupRecord>& Popups() const;
  // Handles the native events that are pending, without waiting.
  void ProcessNativeEvents();

  // --- Driving the windows from a script (tests, screenshots). Steps run one at a time from the native
  // event loop, whatever modal loop or box is running: an action, or a wait until a condition holds.
  // A wait that outlasts its timeout is reported to the failure handler and aborts the modal loops, so
  // a script never hangs.
  WxBackend& Then(std::function<void()> action);
  WxBackend& WaitUntil(std::function<bool()> condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60), std::string what = "condition");
  std::size_t PendingSteps() const;
  void SetFailureHandler(std::function<void(const std::string&)> handler);

  // --- Input as the toolkit delivers it: the native event a user's action produces on the native
  // control, so that it goes the whole way through this backend. False when there is no such control.
  bool NativeClick(HWND dialog, int id);              // button, check box or radio button
  bool NativeSelect(HWND dialog, int id, int index);  // drop-down list
  bool NativeKey(HWND dialog, int virtualKey, bool alt = false);
  bool NativeClose(HWND window);                      // the close box
  bool NativeRightUp(HWND dialog, CPoint client);

  // Backend.
  void WindowCreated(HWND) override;
  void WindowDestroyed(HWND) override;
  void WindowChanged(HWND, Change) override;
  void ModalBegin(HWND) override;
  IdleAction Idle(HWND) override;
  bool WaitForInput(std::chrono::steady_clock::time_point deadline) override;
  void Wake() override;
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
  std::optional<std::string> FileOpenDialog(const FileDialogRequest& request) override;
  bool IsKeyDown(int virtualKey) override;
  void CursorChanged(HCURSOR) override;
  CSize DialogBaseUnits(const DialogTemplate&) override;
  CSize ScreenSize() override;
  std::optional<CSize> BitmapSize(int resourceId) override;
  std::unique_ptr<PaintSurface> BeginPaint(HWND) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui::wx
