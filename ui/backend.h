// The seam between the window framework and what shows it. A backend renders the window model
// (WindowState of every window), turns its input into messages (PostMessage of WM_COMMAND, WM_KEYDOWN,
// WM_SYSKEYDOWN, WM_RBUTTONUP, WM_SYSCOMMAND SC_CLOSE ...), and answers message boxes and the file
// dialog. All calls except Wake() come on the UI thread (the thread that installed the backend).
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ui/file_dialog.h"
#include "ui/paint.h"
#include "ui/system.h"
#include "ui/types.h"
#include "ui/window.h"

namespace ui {

struct DialogTemplate;

// What a modal loop does when its queue is empty.
enum class IdleAction {
  kWait,    // block until a message arrives (WaitMessage)
  kActed,   // the backend posted input; look at the queue again
  kAbort,   // give up: the modal loop ends with kModalFailed
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The window model. Windows are created hidden; ShowWindow and the modal loop make them visible.
  // WindowCreated comes for top-level windows (dialogs, popups) once their controls exist; read the
  // controls with GetChildWindows. WindowDestroyed comes while the window's state can still be read.
  virtual void WindowCreated(HWND) {}
  virtual void WindowDestroyed(HWND) {}
  virtual void WindowChanged(HWND, Change) {}
  virtual void ModalBegin(HWND /*dialog*/) {}
  virtual void ModalEnd(HWND /*dialog*/, INT_PTR /*result*/) {}

  // Called by a modal loop with nothing queued.
  virtual IdleAction Idle(HWND /*modalDialog*/) { return IdleAction::kWait; }
  // Backends with their own event source wait here instead of the queue's condition variable. Return
  // false to let the queue wait by itself; true once input was turned into messages, Wake() was called,
  // or the deadline passed.
  virtual bool WaitForInput(std::chrono::steady_clock::time_point /*deadline*/) { return false; }
  // Any thread: a message was queued for the UI thread; a WaitForInput in progress must return, and
  // so must the next one when the wake came before it started (latch it).
  virtual void Wake() {}

  // A modal box; returns IDOK or IDCANCEL. Escape and the close box count as Cancel (IDOK for MB_OK).
  // While it waits for the operator, messages other threads send to this thread must still be handled
  // (WaitHandlingSends, RunHandlingSends), as a desktop box does.
  virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
  // The file-open dialog: the chosen full path, or nothing when cancelled.
  virtual std::optional<std::string> FileOpenDialog(const FileDialogRequest& request) = 0;

  virtual bool IsKeyDown(int /*virtualKey*/) { return false; }
  virtual void CursorChanged(HCURSOR) {}
  // Pixel base units of a dialog (pixels per 4 horizontal and per 8 vertical dialog units).
  virtual CSize DialogBaseUnits(const DialogTemplate&) { return CSize{8, 16}; }
  virtual CSize ScreenSize() { return CSize{1024, 768}; }
  // Size of a bitmap resource, or nothing when the backend cannot show it.
  virtual std::optional<CSize> BitmapSize(int /*resourceId*/) { return std::nullopt; }
  // A surface for one WM_PAINT of hwnd; null when nothing can be drawn.
  virtual std::unique_ptr<PaintSurface> BeginPaint(HWND) { return nullptr; }
  // Brings the screen up to date with the window model while the UI thread waits on something else:
  // paint and expose events only, never input, timers or queued messages. Backends without a screen have
  // nothing to do.
  virtual void Repaint() {}
};

// Installs the backend for the calling thread's windows (the UI thread); null restores the default one,
// which prints boxes to standard error and answers questions with Cancel. The caller keeps ownership.
void SetBackend(Backend* backend);
Backend& GetBackend();

// Called by long waits (a speed hunt, the pauses of a Write): lets the backend repaint the windows, so that
// they show what the model says (locked buttons, a box gone) without handling any input. Does nothing when
// called from any thread but the UI thread.
void RepaintWindows();

// Installs a backend for the life of a scope and restores the previous one.
class ScopedBackend {
 public:
  explicit ScopedBackend(Backend& backend);
  ~ScopedBackend();
  ScopedBackend(const ScopedBackend&) = delete;
  ScopedBackend& operator=(const ScopedBackend&) = delete;

 private:
  Backend* previous_;
};

}  // namespace ui
