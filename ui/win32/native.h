// The Win32 side of the Win32 backend, in plain types: <windows.h> defines macros (MessageBox,
// SendMessage, IDOK, WM_USER ...) that collide with the framework's own names, so the files that include
// it (native_*.cpp) see no framework header, and the backend (win32_backend.cpp) sees no <windows.h>.
// Everything here runs on the UI thread except PostWake.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui::win32::native {

using Window = void*;  // a native window handle

enum class ControlKind { kPushButton, kCheckBox, kRadioButton, kGroupBox, kLabel, kEdit, kComboBox, kProgressBar };

// One control of a dialog template, rectangle in dialog units.
struct ControlSpec {
  ControlKind kind = ControlKind::kLabel;
  int id = 0;
  std::wstring text;
  short x = 0, y = 0, cx = 0, cy = 0;
  bool isDefault = false, tabStop = false, group = false, border = false, readOnly = false, autoHScroll = false,
       vScroll = false, smooth = false, disabled = false, bigText = false;
};

// A dialog template in the form the system's dialog manager takes it.
struct DialogSpec {
  std::wstring caption;
  std::wstring face;
  int pointSize = 9;
  short cx = 0, cy = 0;
  bool sysMenu = false;
  bool thickFrame = false;  // a sizing border and a maximise box
  bool vScroll = false;     // a vertical scroll bar of the dialog itself
  std::vector<ControlSpec> controls;
};

// A control's own font; a face left empty or a height of 0 keeps the dialog's.
struct FontSpec {
  std::wstring face;
  int height = 0;  // character cell height in pixels
  int weight = 400;
};

// What the native windows report, turned into the framework's input by the backend.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void Clicked(Window dialog, int id) = 0;
  virtual void SelectionChanged(Window dialog, int id, int index) = 0;
  // Escape, Enter and Tab (alt false), Alt+letter or Alt+F4 (alt true); true when taken.
  virtual bool Key(Window dialog, int virtualKey, bool alt) = 0;
  virtual void CloseBox(Window top) = 0;
  virtual void RightButtonUp(Window dialog, int x, int y) = 0;
  virtual void FocusMoved(Window dialog, Window control) = 0;
  virtual void Minimized(Window top, bool minimized) = 0;
  // The client area of a dialog took a new size (pixels), other than by minimising.
  virtual void Resized(Window dialog, int cx, int cy) = 0;
  // The user moved a dialog's vertical scroll bar to `position` (already shown there).
  virtual void Scrolled(Window dialog, int position) = 0;
  // A wake posted by PostWake arrived (on the UI thread, also inside a box's own loop).
  virtual void Woken() = 0;
};

// Registers the window classes, the common controls and the wake window; the sink stays with the thread.
bool Start(InputSink* sink);
void Stop();

// A hidden modeless dialog from the template, owned by `owner`; its controls in template order.
Window CreateDialogWindow(const DialogSpec& spec, Window owner, std::vector<Window>& controls);
// A hidden borderless popup at screen pixels.
Window CreatePopup(int x, int y, int cx, int cy);
// Frees what the backend gave the window and its children (fonts, brushes, name labels), then destroys it.
void Destroy(Window w);

// A control made on a dialog that exists, at its rectangle in dialog units, with the dialog's font, placed
// right after `after` in the dialog's tab (z) order, or first without it.
Window CreateControl(Window dialog, const ControlSpec& spec, Window after);
// A control to a rectangle in its dialog's units, the way the dialog manager places template controls.
void MoveControl(Window control, int x, int y, int cx, int cy);
// A dialog's client area to cx x cy of its units, its frame around it as the dialog manager sizes one; it
// stays where it is.
void SizeClient(Window dialog, int cx, int cy);
// The control's own font (freed when replaced or destroyed); nothing gives it the dialog's again.
void SetFont(Window control, const std::optional<FontSpec>& font);
// Colours (0x00BBGGRR) a dialog, or a control on one, paints its text and background with, from its
// WM_CTLCOLORSTATIC and WM_CTLCOLORDLG; nothing is the system's. Labels, group boxes, check boxes and
// radio buttons without colours of their own take the dialog's.
void SetColors(Window w, std::optional<std::uint32_t> text, std::optional<std::uint32_t> background);
// What a screen reader says for a control that takes its name from the label before it (an edit box, a
// drop-down list, a progress bar): a hidden static label just before it in z-order; empty removes it.
void SetNameLabel(Window control, const std::wstring& name);
// What a screen reader says for a control that it names by its own text (a label, a button, a group box),
// over that text: the system's accessibility annotation, cleared when empty or when the control goes.
// False when the system keeps no annotations (then the text is the name).
bool SetNameAnnotation(Window control, const std::wstring& name);
// A dialog's vertical scroll bar over [0, range) with `page` rows visible, at `position`.
void SetVScroll(Window dialog, int range, int page, int position);

void SetText(Window w, const std::wstring& text);
void Enable(Window w, bool enable);
void Show(Window w, bool show, bool activate);
void SetComboItems(Window combo, const std::vector<std::wstring>& items, int selection);
void SetComboSelection(Window combo, int selection);
void SetProgress(Window bar, int rangeMin, int rangeMax, int pos);
void SetCheck(Window button, int check);
void SetIcon(Window top, int iconResourceId);  // from the program's own icon resources
void EnableCloseItem(Window top, bool enable);
void SetFocusTo(Window w);
void SetMinimized(Window top, bool minimized);
void Move(Window w, int x, int y, int cx, int cy);
void CenterOnScreen(Window w);

// Pixels per 4 horizontal and per 8 vertical dialog units of a dialog built from `spec`.
void BaseUnits(const DialogSpec& spec, int& x, int& y);
void ScreenSize(int& cx, int& cy);

// The system's message box; returns 1 (OK) or 2 (Cancel). With `answer`, it is called once the box has been
// on screen for a moment and again every moment after until its result is non-zero (1 OK, 2 Cancel), which
// ends the box with that answer (for window tests).
int ShowMessageBox(Window owner, const std::wstring& text, const std::wstring& caption, unsigned type,
               const std::function<int()>& answer);
// The system's file-open dialog; `filter` in its double-NUL form. Nothing when cancelled.
std::optional<std::wstring> OpenFileDialog(Window owner, const std::wstring& filter, const std::wstring& defaultExt,
                                           const std::wstring& fileName);

// Handles the native messages that are pending; keys the framework's dialog manager owns go to the sink.
void Pump();
// Waits until a native message arrives or timeoutMs passes, then pumps.
void WaitAndPump(std::uint32_t timeoutMs);
// Any thread: makes the UI thread call InputSink::Woken soon, even inside a box's own loop.
void PostWake();

bool IsKeyDown(int virtualKey);
void SetWaitCursor(bool wait);

// A picture kept for a popup and drawn into; Present puts it on screen.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void DrawBmpFile(const std::uint8_t* bytes, std::size_t size, int x, int y) = 0;
  virtual void DrawIcon(int iconResourceId, int x, int y) = 0;
  // align: 0 left, 1 centre, 2 right of x.
  virtual void DrawLabel(const std::wstring& text, const std::wstring& face, int height, int weight, int x, int y,
                        int align) = 0;
};
std::unique_ptr<Canvas> BeginCanvas(Window popup);

}  // namespace ui::win32::native
