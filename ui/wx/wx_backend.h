// The desktop backend: the framework's windows on wxWidgets. Dialogs become native dialogs with native
// controls at their template rectangles, kept in step with the window model; native input becomes the
// framework's messages. Only this folder includes wxWidgets.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ui/backend.h"

namespace ui::wx {

class WxTestHooks;

class WxBackend : public Backend {
 public:
  // Needs a running WxSession (wxWidgets initialised on this thread).
  WxBackend();
  ~WxBackend() override;
  WxBackend(const WxBackend&) = delete;
  WxBackend& operator=(const WxBackend&) = delete;

  // A window-test driver plugs in here (testing/wx); null = none, as in a real program. The caller
  // keeps the hooks and unplugs them before they go.
  void SetTestHooks(WxTestHooks* hooks);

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
  void Repaint() override;

  struct Impl;

 private:
  friend struct WxInternals;  // the little a test driver may reach inside (wx_impl.h)
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui::wx
