// Native windows of the Win32 backend: dialogs from in-memory dialog templates (so that dialog units are
// the system's own), common controls, popups with a kept picture, the message pump and the wake window.
// The wide-character forms of the system's names (IDC_ARROW and the like), whoever builds this file.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>
#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <tuple>
#include <map>
#include <set>

#include "ui/win32/native.h"

namespace ui::win32::native {
namespace {

// Numbers from WM_APP up are left to the application, so this one cannot clash with a system
// message.
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr wchar_t kPopupClass[] = L"Hlx520Popup";
constexpr wchar_t kWakeClass[] = L"Hlx520Wake";

InputSink* g_sink = nullptr;
std::atomic<HWND> g_wake{nullptr};
std::set<HWND> g_dialogs;
std::map<HWND, HBITMAP> g_pictures;  // per popup: what its last paint left behind
HWND g_lastFocus = nullptr;
std::map<HWND, HFONT> g_fonts;  // per control: the font of its own
// Per dialog or control: its own colours and the brush of its background.
struct Colors {
  std::optional<COLORREF> text, background;
  HBRUSH brush = nullptr;
};
std::map<HWND, Colors> g_colors;
std::map<HWND, HWND> g_nameLabels;  // per control: the hidden label that names it for screen readers
std::set<HWND> g_annotated;         // controls whose accessible name is annotated over their text

// The system's accessibility annotations (oleacc's property service), reached through COM once a name is
// first given: ole32 is loaded then, so that a program that names nothing loads and starts nothing more.
const GUID kClsidAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
const GUID kIidAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
const GUID kPropIdAccName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
struct Annotations {
  bool tried = false;
  HMODULE ole32 = nullptr;
  bool comStarted = false;
  IAccPropServices* service = nullptr;
};
Annotations g_annotations;

IAccPropServices* AnnotationService() {
  Annotations& a = g_annotations;
  if (a.tried) return a.service;
  a.tried = true;
  a.ole32 = LoadLibraryW(L"ole32.dll");
  if (!a.ole32) return nullptr;
  using Init = HRESULT(WINAPI*)(LPVOID, DWORD);
  using Create = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
  auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(a.ole32, "CoInitializeEx")));
  auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(a.ole32, "CoCreateInstance")));
  if (!init || !create) return nullptr;
  // A thread the program made a COM apartment of another kind already keeps it (RPC_E_CHANGED_MODE).
  a.comStarted = SUCCEEDED(init(nullptr, COINIT_APARTMENTTHREADED));
  void* service = nullptr;
  if (SUCCEEDED(create(kClsidAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIidAccPropServices, &service)))
    a.service = static_cast<IAccPropServices*>(service);
  return a.service;
}

void ClearAnnotation(HWND c) {
  if (g_annotated.erase(c) == 0 || !g_annotations.service) return;
  g_annotations.service->ClearHwndProps(c, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &kPropIdAccName, 1);
}

void StopAnnotations() {
  for (HWND c : std::set<HWND>(g_annotated)) ClearAnnotation(c);
  Annotations& a = g_annotations;
  if (a.service) a.service->Release();
  if (a.comStarted) {
    using Uninit = void(WINAPI*)();
    if (auto uninit = reinterpret_cast<Uninit>(reinterpret_cast<void*>(GetProcAddress(a.ole32, "CoUninitialize"))))
      uninit();
  }
  if (a.ole32) FreeLibrary(a.ole32);
  a = Annotations{};
}

HWND H(Window w) { return static_cast<HWND>(w); }

// The dialog template in memory: DLGTEMPLATE, then per control a DWORD-aligned DLGITEMTEMPLATE, each
// followed by its class, text and an empty creation-data word.
class TemplateWriter {
 public:
  void Word(WORD w) { words_.push_back(w); }
  // Low word first, as a DWORD lies in memory on Windows: 0x80C80000 is written as 0x0000, then
  // 0x80C8.
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  // The closing zero is written for an empty string too; a template reads that single zero word as
  // "no text".
  void Text(const std::wstring& s) {
    for (wchar_t c : s) Word(static_cast<WORD>(c));
    Word(0);
  }
  // Counts in words from the start of the template: after 7 words (14 bytes) one zero is added, so
  // the next item starts at byte 16.
  void AlignDword() {
    if (words_.size() % 2 != 0) Word(0);
  }
  // The pointer leads into the vector, so it is good only until the next word is written or the
  // writer goes away.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<WORD> words_;
};

DWORD ControlStyle(const ControlSpec& c) {
  DWORD s = WS_CHILD;
  if (c.tabStop) s |= WS_TABSTOP;
  if (c.group) s |= WS_GROUP;
  if (c.disabled) s |= WS_DISABLED;
  if (c.border) s |= WS_BORDER;
  switch (c.kind) {
    case ControlKind::kPushButton: return s | (c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // Check boxes and radio buttons are not automatic: the framework's model checks them, the native
    // control only shows it.
    case ControlKind::kCheckBox: return s | BS_CHECKBOX;
    case ControlKind::kRadioButton: return s | BS_RADIOBUTTON;
    case ControlKind::kGroupBox: return s | BS_GROUPBOX;
    // A state word stands centred both ways in its box.
    case ControlKind::kLabel: return s | (c.bigText ? SS_CENTER | SS_CENTERIMAGE : SS_LEFT);
    case ControlKind::kEdit:
      return s | ES_LEFT | (c.readOnly ? ES_READONLY : 0) | (c.autoHScroll ? ES_AUTOHSCROLL : 0);
    case ControlKind::kComboBox: return s | CBS_DROPDOWNLIST | WS_VSCROLL;
    case ControlKind::kProgressBar: return s | (c.smooth ? PBS_SMOOTH : 0);
  }
  return s;
}

// The class a control is made of at run time: the one its template atom stands for.
const wchar_t* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kEdit: return L"Edit";
    case ControlKind::kLabel: return L"Static";
    case ControlKind::kComboBox: return L"ComboBox";
    case ControlKind::kProgressBar: return PROGRESS_CLASSW;
    default: return L"Button";
  }
}

std::wstring TextOf(const ControlSpec& c) {
  return c.kind == ControlKind::kProgressBar || c.kind == ControlKind::kComboBox ? std::wstring() : c.text;
}

void WriteTemplate(TemplateWriter& w, const DialogSpec& spec, bool withControls) {
  DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  // A sizing border takes the place of the fixed dialog frame; the maximise box needs the system menu.
  style |= spec.thickFrame ? WS_THICKFRAME | WS_MAXIMIZEBOX : DS_MODALFRAME;
  if (spec.sysMenu) style |= WS_SYSMENU;
  if (spec.vScroll) style |= WS_VSCROLL;
  const std::size_t count = withControls ? spec.controls.size() : 0;
  w.Dword(style);
  w.Dword(0);
  w.Word(static_cast<WORD>(count));
  w.Word(0);
  w.Word(0);
  w.Word(static_cast<WORD>(spec.cx));
  w.Word(static_cast<WORD>(spec.cy));
  w.Word(0);  // no menu
  w.Word(0);  // the dialog class
  w.Text(spec.caption);
  w.Word(static_cast<WORD>(spec.pointSize));
  w.Text(spec.face);
  for (std::size_t i = 0; i < count; ++i) {
    const ControlSpec& c = spec.controls[i];
    w.AlignDword();
    w.Dword(ControlStyle(c));
    w.Dword(0);
    for (short v : {c.x, c.y, c.cx, c.cy}) w.Word(static_cast<WORD>(v));
    w.Word(static_cast<WORD>(c.id));
    switch (c.kind) {
      case ControlKind::kEdit: w.Word(0xFFFF), w.Word(0x0081); break;
      case ControlKind::kLabel: w.Word(0xFFFF), w.Word(0x0082); break;
      case ControlKind::kComboBox: w.Word(0xFFFF), w.Word(0x0085); break;
      case ControlKind::kProgressBar: w.Text(PROGRESS_CLASSW); break;
      default: w.Word(0xFFFF), w.Word(0x0080); break;
    }
    w.Text(TextOf(c));
    w.Word(0);
  }
}

const Colors* ColorsOf(HWND w) {
  auto it = g_colors.find(w);
  return it == g_colors.end() ? nullptr : &it->second;
}

// WM_CTLCOLORSTATIC: the control's own colours, else (but for edit boxes) the dialog's; FALSE leaves the
// system's. A text colour alone keeps the face colour behind it, which the default handling would also
// reset the text colour with.
INT_PTR ControlColor(HWND dialog, HDC dc, HWND control) {
  const Colors* own = ColorsOf(control);
  wchar_t cls[16] = {};
  GetClassNameW(control, cls, 16);
  const Colors* inherited = _wcsicmp(cls, L"Edit") != 0 ? ColorsOf(dialog) : nullptr;
  std::optional<COLORREF> text = own ? own->text : std::nullopt;
  if (!text && inherited) text = inherited->text;
  const Colors* back = own && own->background ? own : inherited && inherited->background ? inherited : nullptr;
  if (!text && !back) return FALSE;
  if (text) SetTextColor(dc, *text);
  SetBkMode(dc, OPAQUE);
  if (back) {
    SetBkColor(dc, *back->background);
    return reinterpret_cast<INT_PTR>(back->brush);
  }
  SetBkColor(dc, GetSysColor(COLOR_3DFACE));
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
}

// WM_VSCROLL of the dialog's own bar (and the wheel, three rows a notch): the new position is shown at
// once and reported when it moved.
void ScrollBy(HWND dialog, int code, int thumb, int wheelRows) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  if (!GetScrollInfo(dialog, SB_VERT, &si)) return;
  const int page = std::max(static_cast<int>(si.nPage), 1);
  const int last = std::max(si.nMin, si.nMax - page + 1);
  int pos = si.nPos;
  switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = last; break;
    case SB_THUMBTRACK: pos = si.nTrackPos; break;
    case SB_THUMBPOSITION: pos = thumb; break;
    case -1: pos += wheelRows; break;
    default: return;  // SB_ENDSCROLL
  }
  pos = std::clamp(pos, si.nMin, last);
  if (pos == si.nPos) return;
  SetScrollPos(dialog, SB_VERT, pos, TRUE);
  if (g_sink) g_sink->Scrolled(dialog, pos);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORDLG:
      if (const Colors* c = ColorsOf(dialog); c && c->brush) return reinterpret_cast<INT_PTR>(c->brush);
      return FALSE;
    case WM_CTLCOLORSTATIC:
      return ControlColor(dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_VSCROLL:
      if (lParam != 0) return FALSE;  // a scroll bar control's, not the dialog's own
      ScrollBy(dialog, LOWORD(wParam), static_cast<short>(HIWORD(wParam)), 0);
      return TRUE;
    case WM_MOUSEWHEEL:
      if ((GetWindowLongPtrW(dialog, GWL_STYLE) & WS_VSCROLL) == 0) return FALSE;
      ScrollBy(dialog, -1, 0, -3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return TRUE;
    case WM_INITDIALOG: return FALSE;  // the framework gives the focus
    case WM_COMMAND:
      if (!g_sink || lParam == 0) return FALSE;
      if (HIWORD(wParam) == BN_CLICKED) {
        g_sink->Clicked(dialog, static_cast<short>(LOWORD(wParam)));
        return TRUE;
      }
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        const auto index = static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0));
        g_sink->SelectionChanged(dialog, static_cast<short>(LOWORD(wParam)), index);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      if (g_sink) g_sink->CloseBox(dialog);
      return TRUE;
    case WM_SIZE:
      if (g_sink && (wParam == SIZE_MINIMIZED || wParam == SIZE_RESTORED))
        g_sink->Minimized(dialog, wParam == SIZE_MINIMIZED);
      if (g_sink && (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED))
        g_sink->Resized(dialog, LOWORD(lParam), HIWORD(lParam));
      return FALSE;
    default: return FALSE;
  }
}

LRESULT CALLBACK PopupProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when there is no picture yet, since they mark the window as
    // painted; otherwise WM_PAINT would come again without end.
    HDC dc = ::BeginPaint(w, &ps);
    if (auto it = g_pictures.find(w); it != g_pictures.end()) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, it->second);
      RECT r;
      GetClientRect(w, &r);
      BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
      // The picture must be out of the memory DC before it goes: a bitmap that is still selected
      // cannot be deleted later or selected elsewhere.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    EndPaint(w, &ps);
    return 0;
  }
  if (message == WM_CLOSE) {
    if (g_sink) g_sink->CloseBox(w);
    // Not passed on, because the default handling of WM_CLOSE destroys the window.
    return 0;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

// Since the wake is a message to a window, whichever loop is running dispatches it here, a message
// box's own loop included.
LRESULT CALLBACK WakeProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWakeMessage) {
    if (g_sink) g_sink->Woken();
    return 0;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

HWND OurRoot(HWND w) {
  if (!w) return nullptr;
  // GA_ROOT follows parents but not owners, so a message box owned by one of our dialogs is its
  // own root and gives null here.
  HWND root = GetAncestor(w, GA_ROOT);
  return g_dialogs.count(root) != 0 ? root : nullptr;
}

// The virtual key codes of letters and digits equal their upper-case ASCII codes. VK_F4 is
// included so that Alt+F4 reaches the sink as well.
bool IsMnemonicKey(WPARAM vk) { return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_F4; }

// Keys the framework's dialog manager handles go to it and nowhere else; a right-button release is
// reported in the dialog's client pixels and then goes on to the control.
bool Intercept(MSG& m) {
  HWND root = OurRoot(m.hwnd);
  if (!root || !g_sink) return false;
  // Taken before IsDialogMessageW sees them, or the system would move the focus or press the
  // default button itself. The result of Key is not looked at: the key is used up either way.
  if (m.message == WM_KEYDOWN && (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN || m.wParam == VK_TAB)) {
    g_sink->Key(root, static_cast<int>(m.wParam), false);
    return true;
  }
  if (m.message == WM_SYSKEYDOWN && IsMnemonicKey(m.wParam)) {
    g_sink->Key(root, static_cast<int>(m.wParam), true);
    return true;
  }
  if (m.message == WM_SYSCHAR) return true;  // the Alt+letter was handled on its key-down
  if (m.message == WM_RBUTTONUP) {
    // These macros keep the sign, which matters when the mouse is captured and released left of or
    // above the window.
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    // The point is relative to the control that got the message: (3,4) in a control at (50,20)
    // becomes (53,24) in the dialog.
    MapWindowPoints(m.hwnd, root, &p, 1);
    g_sink->RightButtonUp(root, p.x, p.y);
  }
  return false;
}

// Pump calls this after each message it hands on, and a comparison finds the change. Focus on the
// dialog itself is remembered but not reported, only focus on a window inside it.
void NoteFocus() {
  HWND f = GetFocus();
  if (f == g_lastFocus) return;
  g_lastFocus = f;
  if (HWND root = OurRoot(f); root && root != f && g_sink) g_sink->FocusMoved(root, f);
}

}  // namespace

// Has to run before any popup or progress bar is created, as it registers their classes. The
// result tells whether the wake window exists.
bool Start(InputSink* sink) {
  g_sink = sink;
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // The background brush stays null, so the system does not wipe the popup before PopupProc copies
  // the picture.
  WNDCLASSW popup{};
  popup.lpfnWndProc = PopupProc;
  popup.hInstance = instance;
  popup.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  popup.lpszClassName = kPopupClass;
  // The result is not checked: after Stop and a second Start the class is still registered and
  // goes on being used.
  RegisterClassW(&popup);
  WNDCLASSW wake{};
  wake.lpfnWndProc = WakeProc;
  wake.hInstance = instance;
  wake.lpszClassName = kWakeClass;
  RegisterClassW(&wake);
  // HWND_MESSAGE makes a message-only window: it is never visible and gets no broadcasts.
  HWND w = CreateWindowExW(0, kWakeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  g_wake = w;
  return w != nullptr;
}

void Stop() {
  if (HWND w = g_wake.exchange(nullptr)) DestroyWindow(w);
  for (auto& [w, picture] : g_pictures) DeleteObject(picture);
  g_pictures.clear();
  for (auto& [w, font] : g_fonts) DeleteObject(font);
  g_fonts.clear();
  for (auto& [w, colors] : g_colors)
    if (colors.brush) DeleteObject(colors.brush);
  g_colors.clear();
  g_nameLabels.clear();
  StopAnnotations();
  g_sink = nullptr;
}

// On failure the list is empty and the result null. On success the controls come in the order of
// spec.controls, because the system creates them in template order and the walk follows it; the
// caller pairs them by index.
Window CreateDialogWindow(const DialogSpec& spec, Window owner, std::vector<Window>& controls) {
  TemplateWriter w;
  WriteTemplate(w, spec, true);
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), w.Get(), H(owner), DialogProc, 0);
  controls.clear();
  if (!dialog) return nullptr;
  g_dialogs.insert(dialog);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) controls.push_back(c);
  return dialog;
}

// Sizes are pixels, and with no border or caption the client area is as large as the window. The
// popup is created hidden.
Window CreatePopup(int x, int y, int cx, int cy) {
  return CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, L"", WS_POPUP, x, y, cx, cy, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

void Destroy(Window w) {
  const HWND gone = H(w);
  auto within = [gone](HWND h) { return h == gone || IsChild(gone, h); };
  g_dialogs.erase(gone);
  if (auto it = g_pictures.find(gone); it != g_pictures.end()) {
    DeleteObject(it->second);
    g_pictures.erase(it);
  }
  if (g_lastFocus && within(g_lastFocus)) g_lastFocus = nullptr;
  // A control's name label is its sibling, not its child: it goes with the control.
  for (auto it = g_nameLabels.begin(); it != g_nameLabels.end();) {
    if (!within(it->first)) {
      ++it;
      continue;
    }
    if (!within(it->second)) DestroyWindow(it->second);
    it = g_nameLabels.erase(it);
  }
  for (HWND c : std::set<HWND>(g_annotated))
    if (within(c)) ClearAnnotation(c);
  // Fonts and brushes are freed once nothing can paint with them any more.
  std::vector<HGDIOBJ> unused;
  for (auto it = g_fonts.begin(); it != g_fonts.end();) {
    if (!within(it->first)) {
      ++it;
      continue;
    }
    unused.push_back(it->second);
    it = g_fonts.erase(it);
  }
  for (auto it = g_colors.begin(); it != g_colors.end();) {
    if (!within(it->first)) {
      ++it;
      continue;
    }
    if (it->second.brush) unused.push_back(it->second.brush);
    it = g_colors.erase(it);
  }
  DestroyWindow(gone);
  for (HGDIOBJ object : unused) DeleteObject(object);
}

namespace {
// A rectangle in dialog units to pixels as the dialog manager places a template control: position and
// size each converted (and rounded) on their own.
RECT ControlPixels(HWND dialog, int x, int y, int cx, int cy) {
  RECT r{x, y, cx, cy};
  MapDialogRect(dialog, &r);
  return r;  // left, top, then width and height
}
}  // namespace

Window CreateControl(Window dialog, const ControlSpec& spec, Window after) {
  const RECT r = ControlPixels(H(dialog), spec.x, spec.y, spec.cx, spec.cy);
  // The dialog manager draws a border of a template's control sunken; one made here looks the same.
  DWORD style = ControlStyle(spec);
  DWORD exStyle = WS_EX_NOPARENTNOTIFY;
  if ((style & WS_BORDER) != 0) {
    style &= ~WS_BORDER;
    exStyle |= WS_EX_CLIENTEDGE;
  }
  HWND c = CreateWindowExW(exStyle, ClassOf(spec.kind), TextOf(spec).c_str(), style, r.left,
                           r.top, r.right, r.bottom, H(dialog), reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                           GetModuleHandleW(nullptr), nullptr);
  if (!c) return nullptr;
  SendMessageW(c, WM_SETFONT, static_cast<WPARAM>(SendMessageW(H(dialog), WM_GETFONT, 0, 0)), FALSE);
  // The dialog manager's tab order is the z-order of the dialog's children.
  SetWindowPos(c, after ? H(after) : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return c;
}

void MoveControl(Window control, int x, int y, int cx, int cy) {
  const RECT r = ControlPixels(GetParent(H(control)), x, y, cx, cy);
  MoveWindow(H(control), r.left, r.top, r.right, r.bottom, TRUE);
}

void SizeClient(Window dialog, int cx, int cy) {
  const HWND d = H(dialog);
  RECT r = ControlPixels(d, 0, 0, cx, cy);
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(d, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(d, GWL_EXSTYLE)));
  SetWindowPos(d, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetFont(Window control, const std::optional<FontSpec>& font) {
  const HWND c = H(control);
  if (!font && g_fonts.count(c) == 0) return;  // it has the dialog's already
  const auto dialogFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(c), WM_GETFONT, 0, 0));
  HFONT made = nullptr;
  if (font) {
    // The dialog's font is the start, so that what a FontSpec leaves open (an empty face, a height of 0)
    // stays the dialog's.
    LOGFONTW lf{};
    if (!dialogFont || GetObjectW(dialogFont, sizeof(lf), &lf) == 0) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    if (!font->face.empty()) {
      std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), L'\0');
      font->face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    }
    if (font->height > 0) {
      lf.lfHeight = font->height;  // positive: the cell height, as the layer's FontSpec means it
      lf.lfWidth = 0;
    }
    if (font->weight > 0) lf.lfWeight = font->weight;
    made = CreateFontIndirectW(&lf);
  }
  SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(made ? made : dialogFont), TRUE);
  if (auto it = g_fonts.find(c); it != g_fonts.end()) {
    DeleteObject(it->second);
    g_fonts.erase(it);
  }
  if (made) g_fonts[c] = made;
}

void SetColors(Window w, std::optional<std::uint32_t> text, std::optional<std::uint32_t> background) {
  const HWND h = H(w);
  if (!text && !background && g_colors.count(h) == 0) return;  // the system's already
  if (auto it = g_colors.find(h); it != g_colors.end()) {
    if (it->second.brush) DeleteObject(it->second.brush);
    g_colors.erase(it);
  }
  if (text || background)
    g_colors[h] = Colors{text, background, background ? CreateSolidBrush(*background) : nullptr};
  // A dialog's colours reach the labels that take them.
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void SetNameLabel(Window control, const std::wstring& name) {
  const HWND c = H(control);
  auto it = g_nameLabels.find(c);
  if (name.empty()) {
    if (it != g_nameLabels.end()) {
      DestroyWindow(it->second);
      g_nameLabels.erase(it);
    }
    return;
  }
  HWND label = it != g_nameLabels.end() ? it->second : nullptr;
  if (!label) {
    // Never shown and no tab stop: only a screen reader, which names a control by the label before it,
    // sees it.
    label = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"Static", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, GetParent(c),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), GetModuleHandleW(nullptr), nullptr);
    if (!label) return;
    g_nameLabels[c] = label;
  }
  SetWindowTextW(label, name.c_str());
  if (HWND before = GetWindow(c, GW_HWNDPREV); before != label)
    SetWindowPos(label, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool SetNameAnnotation(Window control, const std::wstring& name) {
  const HWND c = H(control);
  if (name.empty()) {
    ClearAnnotation(c);
    return true;
  }
  IAccPropServices* service = AnnotationService();
  if (!service ||
      FAILED(service->SetHwndPropStr(c, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kPropIdAccName, name.c_str())))
    return false;
  g_annotated.insert(c);
  return true;
}

void SetVScroll(Window dialog, int range, int page, int position) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // Nothing to scroll: a page larger than the range, which hides the bar.
  si.nMax = std::max(range, 1) - 1;
  si.nPage = static_cast<UINT>(range > 0 ? std::max(page, 0) : 1);
  si.nPos = position;
  SetScrollInfo(H(dialog), SB_VERT, &si, TRUE);
}

void SetText(Window w, const std::wstring& text) { SetWindowTextW(H(w), text.c_str()); }
void Enable(Window w, bool enable) { EnableWindow(H(w), enable); }

void Show(Window w, bool show, bool activate) {
  // SW_SHOWNA shows a window without activating it, so showing a control leaves the active window
  // alone.
  ShowWindow(H(w), show ? (activate ? SW_SHOW : SW_SHOWNA) : SW_HIDE);
  if (show && activate) SetForegroundWindow(H(w));
}

// CB_ADDSTRING appends when the style has no sorting, as here, so an item's index in the list is
// its index in the control. Emptying the list drops the selection, hence it is set last.
void SetComboItems(Window combo, const std::vector<std::wstring>& items, int selection) {
  SendMessageW(H(combo), CB_RESETCONTENT, 0, 0);
  for (const std::wstring& item : items) SendMessageW(H(combo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  SetComboSelection(combo, selection);
}

void SetComboSelection(Window combo, int selection) {
  // An index of -1 clears the selection. A selection set by message brings no CBN_SELCHANGE, so
  // the sink does not hear of it.
  SendMessageW(H(combo), CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void SetProgress(Window bar, int rangeMin, int rangeMax, int pos) {
  // The range goes first because the control holds a position within the range in force: moving
  // from 0..100 to 0..200 with position 150 in the other order would stop at 100.
  SendMessageW(H(bar), PBM_SETRANGE32, static_cast<WPARAM>(rangeMin), rangeMax);
  SendMessageW(H(bar), PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

void SetCheck(Window button, int check) { SendMessageW(H(button), BM_SETCHECK, static_cast<WPARAM>(check), 0); }

void SetIcon(Window top, int iconResourceId) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (auto [which, cx, cy] : {std::tuple{ICON_BIG, SM_CXICON, SM_CYICON}, std::tuple{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}}) {
    // LR_SHARED leaves the icon in the system's care, so it must not be destroyed here and loading
    // it again gives the same handle.
    HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(iconResourceId), IMAGE_ICON, GetSystemMetrics(cx),
                             GetSystemMetrics(cy), LR_SHARED);
    if (icon) SendMessageW(H(top), WM_SETICON, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(icon));
  }
}

void EnableCloseItem(Window top, bool enable) {
  // Graying SC_CLOSE also disables the close button in the caption. FALSE asks for the window's
  // own menu; TRUE would reset it.
  if (HMENU menu = GetSystemMenu(H(top), FALSE))
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void SetFocusTo(Window w) {
  SetFocus(H(w));
  // Read back rather than assumed, since SetFocus may be refused, for instance by a disabled
  // window.
  g_lastFocus = GetFocus();
}

void SetMinimized(Window top, bool minimized) {
  // Acts only on a real difference. This ends the circle in which WM_SIZE informs the sink and the
  // framework's change comes back here.
  if ((IsIconic(H(top)) != FALSE) != minimized) ShowWindow(H(top), minimized ? SW_MINIMIZE : SW_RESTORE);
}

void Move(Window w, int x, int y, int cx, int cy) { MoveWindow(H(w), x, y, cx, cy, TRUE); }

// Uses the work area of the primary screen, without the taskbar. A 400 by 300 window in a work
// area of 1920 by 1040 at (0,0) lands at x = 760, y = 370.
void CenterOnScreen(Window w) {
  RECT r;
  GetWindowRect(H(w), &r);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + ((work.right - work.left) - (r.right - r.left)) / 2;
  const int y = work.top + ((work.bottom - work.top) - (r.bottom - r.top)) / 2;
  SetWindowPos(H(w), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Measures with a hidden dialog that has the same font. One base unit across is 4 dialog units and
// one down is 8, so mapping a 4 by 8 rectangle gives both in pixels. If the dialog cannot be made,
// 8 by 16 remains.
void BaseUnits(const DialogSpec& spec, int& x, int& y) {
  TemplateWriter w;
  WriteTemplate(w, spec, false);
  x = 8;
  y = 16;
  HWND probe = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), w.Get(), nullptr, DialogProc, 0);
  if (!probe) return;
  RECT r{0, 0, 4, 8};
  if (MapDialogRect(probe, &r)) {
    x = r.right;
    y = r.bottom;
  }
  DestroyWindow(probe);
}

void ScreenSize(int& cx, int& cy) {
  cx = GetSystemMetrics(SM_CXSCREEN);
  cy = GetSystemMetrics(SM_CYSCREEN);
}

namespace {
// How long an answered box stays on screen before the answer is asked for (and again while there is none).
constexpr UINT kAnsweredBoxShowMs = 300;
// Points at the caller's own function object, which lives only as long as that ShowMessageBox
// call.
const std::function<int()>* g_boxAnswer = nullptr;

BOOL CALLBACK EndBoxIfOne(HWND w, LPARAM answer) {
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  // "#32770" is the system's dialog class, which our own dialogs have too, so those in g_dialogs
  // are passed over. FALSE below ends the search, so one answer closes one box.
  if (std::wstring(cls) != L"#32770" || g_dialogs.count(w) != 0 || !IsWindowVisible(w)) return TRUE;
  // Posted, not sent, so the timer callback has returned before the box starts to close.
  PostMessageW(w, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  return FALSE;
}

// Called from the box's own message loop. An answer of 0 means "not yet": the timer goes on and
// asks again after another 300 ms.
void CALLBACK AnswerBoxNow(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_boxAnswer) return;
  if (const int answer = (*g_boxAnswer)(); answer != 0) {
    KillTimer(nullptr, id);
    EnumThreadWindows(GetCurrentThreadId(), EndBoxIfOne, answer == 1 ? IDOK : IDCANCEL);
  }
}
}  // namespace

// MessageBoxW blocks but dispatches the timer, which is how an answer gets in. The outer function
// is saved and put back because a box may open while another is up. Any result other than IDOK is
// returned as 2.
int ShowMessageBox(Window owner, const std::wstring& text, const std::wstring& caption, unsigned type,
               const std::function<int()>& answer) {
  UINT_PTR timer = 0;
  const std::function<int()>* outer = g_boxAnswer;
  if (answer) {
    g_boxAnswer = &answer;
    timer = SetTimer(nullptr, 0, kAnsweredBoxShowMs, AnswerBoxNow);
  }
  const int result = MessageBoxW(H(owner), text.c_str(), caption.c_str(), type);
  if (timer) KillTimer(nullptr, timer);
  g_boxAnswer = outer;
  return result == IDOK ? 1 : 2;
}

std::optional<std::wstring> OpenFileDialog(Window owner, const std::wstring& filter, const std::wstring& defaultExt,
                                           const std::wstring& fileName) {
  std::vector<wchar_t> path(32768, L'\0');
  // The buffer carries the proposed name in and the chosen path out. At most size - 1 characters
  // are copied, so the last zero remains as the end.
  fileName.copy(path.data(), path.size() - 1);
  // Without a folder of its own the dialog would open on the last one used; start where the program was started.
  std::vector<wchar_t> folder(MAX_PATH + 1, L'\0');
  GetCurrentDirectoryW(MAX_PATH, folder.data());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = H(owner);
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path.data();
  ofn.nMaxFile = static_cast<DWORD>(path.size());
  ofn.lpstrInitialDir = folder.data();
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // False covers both a cancelled dialog and a failed one; the caller cannot tell them apart.
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  return std::wstring(path.data());
}

// Empties the queue without waiting. Each message goes to Intercept first, then to the system's
// dialog keyboard handling, and only then to ordinary dispatch.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));  // for the loop that owns it
      // Without leaving the loop, the quit message just posted would be fetched again forever.
      break;
    }
    if (Intercept(m)) continue;
    // Looked up again after Intercept, whose call to the sink may have destroyed the dialog.
    HWND root = OurRoot(m.hwnd);
    // IsDialogMessageW translates and dispatches what it accepts, so such a message must not be
    // dispatched a second time.
    if (root && IsDialogMessageW(root, &m)) {
      NoteFocus();
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    NoteFocus();
  }
}

void WaitAndPump(std::uint32_t timeoutMs) {
  // With MWMO_INPUTAVAILABLE the wait also ends for messages that were already seen but left in
  // the queue; without it the thread could sleep on them until the timeout.
  MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  Pump();
}

// Posting does not wait and works from any thread. Before Start and after Stop there is no window,
// and the call does nothing.
void PostWake() {
  if (HWND w = g_wake.load()) PostMessageW(w, kWakeMessage, 0, 0);
}

// The high bit means "down" and makes the short negative. The state is that of the last message
// this thread took, not of the present instant.
bool IsKeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

void SetWaitCursor(bool wait) { SetCursor(LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW)); }

namespace {
// Drawing goes to a bitmap in memory. The destructor hands that bitmap to g_pictures and has the
// popup repaint, so nothing half drawn is shown.
class PopupCanvas : public Canvas {
 public:
  explicit PopupCanvas(HWND popup) : popup_(popup) {
    GetClientRect(popup, &rect_);
    HDC screen = GetDC(popup);
    dc_ = CreateCompatibleDC(screen);
    // Made to match the window's DC, not dc_: a new memory DC holds a monochrome bitmap, and a
    // match for it would have no colors.
    picture_ = CreateCompatibleBitmap(screen, rect_.right, rect_.bottom);
    ReleaseDC(popup, screen);
    old_ = SelectObject(dc_, picture_);
    FillRect(dc_, &rect_, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(0, 0, 0));
  }
  ~PopupCanvas() override {
    // The picture must leave the DC first, because PopupProc selects it into another one during
    // the repaint below.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    // The first paint creates an empty entry here; later ones free the previous picture, which the
    // map owns.
    HBITMAP& kept = g_pictures[popup_];
    if (kept) DeleteObject(kept);
    kept = picture_;
    InvalidateRect(popup_, nullptr, FALSE);
    // Sends WM_PAINT at once, so a visible popup shows the new picture by the time the destructor
    // returns.
    UpdateWindow(popup_);
  }
  PopupCanvas(const PopupCanvas&) = delete;
  PopupCanvas& operator=(const PopupCanvas&) = delete;

  void DrawBmpFile(const std::uint8_t* bytes, std::size_t size, int x, int y) override {
    if (size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return;
    BITMAPFILEHEADER file;
    std::memcpy(&file, bytes, sizeof(file));
    // 0x4D42 is "BM" read as a little-endian word. The offset check keeps the start of the pixels
    // inside the data.
    if (file.bfType != 0x4D42 || file.bfOffBits >= size) return;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(bytes + sizeof(file));
    // A negative height marks rows stored from the top down; the calls below need the plain row
    // count, so -200 becomes 200.
    const LONG h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    SetDIBitsToDevice(dc_, x, y, static_cast<DWORD>(info->bmiHeader.biWidth), static_cast<DWORD>(h), 0, 0, 0,
                      static_cast<UINT>(h), bytes + file.bfOffBits, info, DIB_RGB_COLORS);
  }
  void DrawIcon(int iconResourceId, int x, int y) override {
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconResourceId), IMAGE_ICON,
                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED);
    // Zero width and height without DI_DEFAULTSIZE draw the icon in its own size.
    if (icon) DrawIconEx(dc_, x, y, static_cast<HICON>(icon), 0, 0, 0, nullptr, DI_NORMAL);
  }
  void DrawLabel(const std::wstring& text, const std::wstring& face, int height, int weight, int x, int y,
                int align) override {
    HFONT font = CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    HGDIOBJ old = SelectObject(dc_, font);
    // x is the left edge, the middle or the right edge of the text, depending on align.
    SetTextAlign(dc_, TA_TOP | (align == 1 ? TA_CENTER : align == 2 ? TA_RIGHT : TA_LEFT));
    TextOutW(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc_, old);
    DeleteObject(font);
  }

 private:
  HWND popup_;
  RECT rect_{};
  HDC dc_ = nullptr;
  HBITMAP picture_ = nullptr;
  HGDIOBJ old_ = nullptr;
};
}  // namespace

std::unique_ptr<Canvas> BeginCanvas(Window popup) {
  RECT r;
  // Also null for a window that is gone. PopupCanvas relies on a client area of at least one pixel
  // each way.
  if (!GetClientRect(H(popup), &r) || r.right <= 0 || r.bottom <= 0) return nullptr;
  return std::make_unique<PopupCanvas>(H(popup));
}

}  // namespace ui::win32::native
