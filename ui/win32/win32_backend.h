// The Windows backend: the framework's windows as native Win32 windows. Dialogs are built by the system's
// dialog manager from the program's templates (real dialog units), boxes are MessageBoxW, the progress
// bar is the common control and the file choice is GetOpenFileNameW. Native input becomes the framework's
// messages; the model stays the truth and the native windows follow it.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ui/backend.h"

namespace ui::win32 {

// A window-test driver plugs in here; a real program sets none and the operator answers.
class Win32TestHooks {
 public:
  virtual ~Win32TestHooks() = default;
  // Called on the UI thread once a message box has been on screen for a moment (its own loop runs), and
  // again every moment after while it returns 0; IDOK or IDCANCEL ends the box with that answer.
  virtual int AnswerBox(const std::string& text, const std::string& caption, UINT type) = 0;
  // Every box once it has ended, with its answer.
  virtual void BoxEnded(const std::string& text, const std::string& caption, UINT type, int answer) = 0;
  // True: no file dialog is shown; AnswerFile chooses (nothing = cancelled).
  virtual bool AnswersFiles() const = 0;
  virtual std::optional<std::string> AnswerFile(const FileDialogRequest& request) = 0;
  // Called on the UI thread each time a modal loop has waited for input a little while (at most 100 ms).
  virtual void Idle() = 0;
  // A key reported as held (or released) whatever the keyboard says; nothing = the keyboard.
  virtual std::optional<bool> KeyOverride(int virtualKey) const = 0;
  // Every popup picture once it is on screen, with the popup's rectangle in screen pixels.
  virtual void PopupPainted(const CRect& rect) = 0;
};

class Win32Backend : public Backend {
 public:
  // Registers the window classes and the common controls; Ok() tells whether that worked.
  Win32Backend();
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  bool Ok() const;
  void SetTestHooks(Win32TestHooks* hooks);
  // The native window that shows hwnd (a dialog, control or popup), or null.
  void* NativeWindow(HWND hwnd) const;

  void WindowCreated(HWND) override;
  void WindowDestroyed(HWND) override;
  void WindowChanged(HWND, Change) override;
  void ModalBegin(HWND) override;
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

}  // namespace ui::win32
