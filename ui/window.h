// Windows: the state that every window carries (the model a backend renders), the free functions
// that change it, and CWnd, the object that gives a window a message map and virtual handlers.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/paint.h"
#include "ui/system.h"
#include "ui/types.h"

namespace ui {

struct DialogTemplate;
class MessageMap;

enum class WindowKind {
  kPopup,        // a plain top-level window (the splash)
  kDialog,       // a dialog built from a template
  kPushButton,
  kCheckBox,
  kRadioButton,
  kGroupBox,
  kLabel,
  kEdit,
  kComboBox,
  kProgressBar,
};

// Window and control styles. Our own bit values; templates and CreateEx take them.
namespace style {
inline constexpr DWORD kVisible = 1u << 0;
inline constexpr DWORD kDisabled = 1u << 1;
inline constexpr DWORD kTabStop = 1u << 2;
inline constexpr DWORD kGroup = 1u << 3;       // starts a group (radio buttons, tab order)
inline constexpr DWORD kBorder = 1u << 4;
inline constexpr DWORD kVScroll = 1u << 5;
inline constexpr DWORD kPopup = 1u << 6;
inline constexpr DWORD kCaption = 1u << 7;
inline constexpr DWORD kSysMenu = 1u << 8;
inline constexpr DWORD kModalFrame = 1u << 9;
inline constexpr DWORD kAppWindow = 1u << 10;  // shown in the task bar
inline constexpr DWORD kDefault = 1u << 11;    // the default push button
inline constexpr DWORD kAuto = 1u << 12;       // check box / radio button that checks itself when clicked
inline constexpr DWORD kReadOnly = 1u << 13;   // edit box
inline constexpr DWORD kAutoHScroll = 1u << 14;
inline constexpr DWORD kDropDownList = 1u << 15;
inline constexpr DWORD kSmooth = 1u << 17;     // progress bar
inline constexpr DWORD kThickFrame = 1u << 18; // a top-level window the user may resize; WM_SIZE tells
inline constexpr DWORD kBigText = 1u << 19;    // a label whose text is drawn centred, for a state word
}  // namespace style

struct ComboItem {
  std::string text;
  DWORD_PTR data = 0;
  friend bool operator==(const ComboItem&, const ComboItem&) = default;
};

// Everything a backend needs to render one window. Copies are snapshots.
struct WindowState {
  HWND hwnd;
  HWND parent;                  // owner of a top-level window, dialog of a control
  WindowKind kind = WindowKind::kPopup;
  int id = 0;                   // control id (IDC_STATIC for labels); template id for dialogs
  DWORD style = 0;
  CRect rect;                   // controls and dialogs: dialog units; popups: pixels (screen for top-level)
  std::string text;
  bool enabled = true;
  bool visible = false;
  bool minimized = false;
  bool closeItemEnabled = true;  // system menu Close item (and the close box)
  std::vector<ComboItem> items;
  int curSel = -1;
  int rangeMin = 0;
  int rangeMax = 100;
  int pos = 0;
  int check = 0;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  HWND focus;                   // dialogs: the control that holds the focus
  const DialogTemplate* dialogTemplate = nullptr;  // dialogs
  std::optional<FontSpec> font;         // the control's own font; none: the dialog's
  std::optional<COLORREF> textColor;    // none: the system's
  std::optional<COLORREF> backColor;    // none: the system's
  std::string accessibleName;           // what a screen reader says; empty: the text
  CSize clientSize;                     // dialogs: pixels as the backend last reported; 0x0: from rect
  int scrollRange = 0;                  // dialogs with style::kVScroll: positions [0, scrollRange)
  int scrollPage = 0;                   //   of which scrollPage are visible at once
  int scrollPos = 0;                    //   the first one visible, in [0, max(0, range - page)]
};

// What changed, for Backend::WindowChanged.
enum class Change {
  kText, kEnabled, kVisible, kItems, kSelection, kRange, kPos, kCheck, kIcon, kCloseItem, kFocus, kRect, kMinimized,
  kChildren,        // a control was created on this dialog (ui/dynamic.h); it is the last of GetChildWindows
  kFont, kColors, kAccessibleName,
  kScroll,          // scrollRange, scrollPage or scrollPos of a dialog
};

std::optional<WindowState> GetWindowState(HWND hwnd);
bool IsWindow(HWND hwnd);
// Children of a dialog in creation (template, tab) order.
std::vector<HWND> GetChildWindows(HWND parent);
HWND GetDlgItem(HWND dialog, int id);
HWND GetParent(HWND hwnd);

// State changes. They may be called from any thread: from a thread other than the window's owner they
// are carried out on the owner's thread through SendMessage.
bool EnableWindow(HWND hwnd, bool enable);  // returns true when the window was disabled before
bool IsWindowEnabled(HWND hwnd);
bool ShowWindow(HWND hwnd, int showCommand); // returns true when it was visible before
bool IsWindowVisible(HWND hwnd);
void SetWindowText(HWND hwnd, const std::string& text);
std::string GetWindowText(HWND hwnd);
void SetFocus(HWND hwnd);
HWND GetFocus();  // the focused control of the active dialog of the calling thread, or null
bool EnableCloseItem(HWND hwnd, bool enable);  // returns the previous state
// Called by backends when the user minimises or restores a window.
void SetMinimized(HWND hwnd, bool minimized);
// Synchronous repaint: sends WM_PAINT now if the window is visible.
void UpdateWindow(HWND hwnd);
bool DestroyWindow(HWND hwnd);

struct CREATESTRUCT {
  HWND parent;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  std::string name;
};

class CWnd;

// The system menu of a window; only its Close item exists.
class CMenu {
 public:
  explicit CMenu(HWND owner) : owner_(owner) {}
  // flags: MF_BYCOMMAND | (MF_GRAYED or MF_ENABLED). Returns the previous state (MF_GRAYED or MF_ENABLED),
  // or -1 when the item does not exist.
  int EnableMenuItem(UINT item, UINT flags);

 private:
  HWND owner_;
};

// A window object. It either creates its window (CreateEx, CDialog) or is attached to one that exists
// (controls bound by DDX_Control). Messages for the window run through WindowProc: the message map of
// the most derived class first, then of its bases, then DefWindowProc (the built-in behaviour of the
// window's kind).
class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd;
  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND hwnd);  // the attached object, or null

  // Attaches this object to an existing window (no other object may be attached); Detach undoes it.
  bool Attach(HWND hwnd);
  HWND Detach();

  // A top-level popup window of `width` x `height` pixels at x, y. Sends WM_CREATE; returns false
  // (and leaves no window) when OnCreate returns -1.
  bool CreateEx(DWORD exStyle, const std::string& windowName, DWORD style, int x, int y, int width, int height,
                HWND parent, void* menu = nullptr);
  bool DestroyWindow();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  bool EnableWindow(bool enable = true);
  bool IsWindowEnabled() const;
  bool ShowWindow(int showCommand);
  bool IsWindowVisible() const;
  bool IsIconic() const;
  void SetFocus();
  void UpdateWindow();
  CWnd* GetDlgItem(int id) const;  // object attached to the child, or a window object owned by this one
  CWnd* GetParent() const;
  void GetClientRect(CRect* rect) const;  // pixels, origin 0,0
  void CenterWindow(CWnd* alternateOwner = nullptr);
  HICON SetIcon(HICON icon, bool bigIcon);
  CMenu* GetSystemMenu(bool revert);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* unused = nullptr);
  bool KillTimer(UINT_PTR id);
  int MessageBox(const std::string& text, const std::string& caption, UINT type = 0);

  // Message handling.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual const MessageMap* GetMessageMap() const;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Default processing of the message being handled (for handlers that call their base).
  LRESULT Default();

  // Handlers with default processing; derived classes hook them through their message maps.
  int OnCreate(CREATESTRUCT* create);
  void OnPaint();
  void OnClose();
  void OnTimer(UINT_PTR id);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnDestroy();

 protected:
  // Called after the window has gone (WM_NCDESTROY); a window object that owns itself deletes itself here.
  virtual void PostNcDestroy() {}

 private:
  friend class CDialog;
  friend LRESULT CallWindowProcedure(HWND, UINT, WPARAM, LPARAM);
  friend bool DestroyWindow(HWND);
  void OnNcDestroyInternal();
  struct Current {
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };
  Current current_;
  int dispatchDepth_ = 0;          // handlers of this window now running
  bool ncDestroyPending_ = false;  // destroyed inside a handler; PostNcDestroy runs when it returns
  CMenu systemMenu_{HWND{}};
  bool owns_ = false;       // this object created the window and destroys it with itself
  bool temporary_ = false;  // made by GetDlgItem for a child that had no object; gives way to Attach
  mutable std::vector<std::unique_ptr<CWnd>> tempChildren_;
};

// Delivers a message to hwnd's procedure on the calling thread (the attached object's WindowProc, or the
// built-in behaviour). SendMessage and DispatchMessage use it.
LRESULT CallWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The built-in behaviour of a window's kind (controls keep their state here).
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ui
