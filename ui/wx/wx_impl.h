// Internals of the wx backend shared by its source files.
#pragma once
#include <wx/filedlg.h>
#include <wx/scrolbar.h>
#include <wx/wx.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <map>
#include <optional>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/wx/wx_backend.h"
#include "ui/wx/wx_test_hooks.h"

namespace ui::wx {

// wxString from the framework's 8-bit text (UTF-8 when it is valid, bytes otherwise), and back.
wxString ToWx(const std::string& s);
std::string FromWx(const wxString& s);

// A borderless top-level window that shows the picture its last paint left behind.
class PopupWindow : public wxFrame {
 public:
  PopupWindow(const wxRect& rect);
  void SetPicture(const wxBitmap& picture);
  bool Painted() const { return painted_; }

 private:
  void OnPaintEvent(wxPaintEvent&);
  wxBitmap picture_;
  bool painted_ = false;
};

// A smooth progress bar drawn by us over its whole rectangle: the toolkit's own keeps its theme's few
// pixels of height whatever size the dialog gives it.
class ProgressBar : public wxWindow {
 public:
  ProgressBar(wxWindow* parent, const wxRect& rect);
  // The bar is full at `range` (at least 1); the value is clamped to 0..range.
  void SetRangeAndValue(int range, int value);
  int Range() const { return range_; }
  int Value() const { return value_; }

 private:
  void OnPaintEvent(wxPaintEvent&);
  int range_ = 100;
  int value_ = 0;
};

struct WxBackend::Impl {
  struct Native {
    wxWindow* window = nullptr;
    HWND top;          // the dialog or popup this window belongs to (itself for top-level ones)
    WindowKind kind = WindowKind::kPopup;
    bool ownFont = false;            // a font of the model's was set; none given back restores the dialog's
    bool ownColors = false;          // the same for colours
    bool ownName = false;            // the same for the accessible name
    wxScrollBar* scrollBar = nullptr;  // dialogs with style::kVScroll: the bar along the right edge
  };

  std::map<std::uint32_t, Native> natives;
  std::map<int, CSize> baseUnits;         // per dialog template
  std::map<int, wxBitmap> bitmaps;        // per bitmap resource; an invalid one = cannot be loaded
  std::map<int, wxIconBundle> icons;      // per icon resource
  WxTestHooks* hooks = nullptr;
  wxDialog* openBox = nullptr;            // the message box on screen, if any
  wxFileDialog* openFileDialog = nullptr; // the file dialog on screen, if any
  std::atomic<bool> woken{false};
  bool insideNative = false;              // native events are being handled; do not pump again
  bool syncingFocus = false;
  std::chrono::steady_clock::time_point lastKeepAlive{};

  bool Aborting() const { return hooks && hooks->Aborting(); }

  Native* Find(HWND h);
  wxWindow* TopLevelOf(HWND h);  // the shown native top-level window of h, or null
  void CreateDialogWindow(HWND h, const WindowState& s);
  void CreateControl(wxWindow* dialog, HWND dialogHwnd, HWND h, CSize base);
  // Native controls for the dialog's controls that have none yet (made at run time).
  void CreateNewControls(HWND dialogHwnd);
  // The resizable frame and the scroll bar of a dialog that asks for them (ui/dynamic.h).
  void SetUpFrame(wxDialog* dialog, HWND h, const WindowState& s);
  // The dialog's client area less its scroll bar, as the framework counts it.
  wxSize FrameClientSize(HWND dialogHwnd);
  // The mouse wheel over `target` (the dialog or one of its controls) moves a scrolling dialog's bar.
  void BindWheel(HWND dialogHwnd, wxWindow* target);
  void ApplyRect(HWND h, const WindowState& s);
  void ApplyFont(Native& n, const WindowState& s);
  void ApplyColors(Native& n, const WindowState& s);
  CSize BaseUnitsOf(HWND dialogHwnd);
  void CreatePopup(HWND h, const WindowState& s);
  void Apply(HWND h, Change change);
  void ApplyAll(HWND h);
  // Native events handled without waiting, so the window repaints and takes input during long work.
  void KeepAlive(bool force);
  // Waits (handling only window events, never input) until a popup has been painted on screen.
  void WaitPainted(PopupWindow* popup);

  std::unique_ptr<wxFileDialog> MakeFileDialog(const FileDialogRequest& request);

  // Art and fonts (wx_art.cpp).
  CSize BaseUnits(const DialogTemplate& t);
  wxFont DialogFont(const DialogTemplate& t);
  const wxBitmap& Bitmap(int resourceId);
  const wxIconBundle& Icons(int resourceId);
};

// Fonts and text drawing shared by the paint surface.
wxFont FontFor(const FontSpec& spec);

// The backend's internals that a window-test driver (testing/wx) reaches, and nothing more.
struct WxInternals {
  // The native window that shows hwnd, or null.
  static wxWindow* NativeWindow(const WxBackend& backend, HWND hwnd);
  // The windows shown as native dialogs, in the order of their handles.
  static std::vector<HWND> Dialogs(const WxBackend& backend);
  // The message box on screen, or null.
  static wxDialog* OpenMessageBox(const WxBackend& backend);
  // The file dialog on screen, or null.
  static wxFileDialog* OpenFileDialog(const WxBackend& backend);
  // The native file dialog the backend would show for this request, not yet shown.
  static std::unique_ptr<wxFileDialog> MakeFileDialog(const WxBackend& backend, const FileDialogRequest& request);
  // Handles the native events that are pending, without waiting (nothing while they are being handled).
  static void ProcessNativeEvents(WxBackend& backend);
};

}  // namespace ui::wx
