// Window state functions and CWnd.
#include "ui/window.h"

#include <atomic>

#include "ui/backend.h"
#include "ui/detail/core.h"
#include "ui/dialog.h"
#include "ui/dynamic.h"
#include "ui/message_box.h"
#include "ui/message_map.h"

namespace ui {
namespace {
// One value for the whole process, shared by all UI threads, hence atomic. It holds the raw handle
// number and 0 means no focus. It can outlive its window for a moment, so GetFocus checks it
// before handing it out.
std::atomic<std::uint32_t> g_focus{0};

// The queue belongs to the thread and may hold timers of its other windows, so only entries with
// this handle go, under the queue's lock. A handle without a queue is ignored.
void KillAllTimers(HWND hwnd) {
  if (auto q = detail::QueueOf(hwnd)) {
    std::lock_guard lk(q->mu);
    std::erase_if(q->timers, [&](const detail::Timer& t) { return t.hwnd == hwnd; });
  }
}

// The result travels as an LRESULT, so callers returning bool compare it with 0. The lambdas
// passed in capture locals by reference and rely on the call having finished when this returns.
template <class Fn>
auto OnOwner(HWND hwnd, Fn fn) {
  return detail::RunOnOwnerThread(hwnd, [&]() -> LRESULT { return static_cast<LRESULT>(fn()); });
}
}  // namespace

std::optional<WindowState> GetWindowState(HWND hwnd) { return detail::Snapshot(hwnd); }
bool IsWindow(HWND hwnd) { return detail::QueueOf(hwnd) != nullptr; }
std::vector<HWND> GetChildWindows(HWND parent) { return detail::Children(parent); }

// Looks at direct children only. When several share an id, as labels with IDC_STATIC do, the first
// one created wins.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND c : detail::Children(dialog)) {
    // The child list is a copy, so a child may be gone by the time it is looked up; it is then
    // skipped.
    auto s = detail::Snapshot(c);
    if (s && s->id == id) return c;
  }
  return {};
}

HWND GetParent(HWND hwnd) {
  auto s = detail::Snapshot(hwnd);
  return s ? s->parent : HWND{};
}

bool EnableWindow(HWND hwnd, bool enable) {
  return OnOwner(hwnd, [&] {
           bool wasDisabled = false;
           detail::Update(hwnd, Change::kEnabled, [&](WindowState& s) {
             wasDisabled = !s.enabled;
             s.enabled = enable;
             // Compares a "disabled" flag with an "enable" request, so equal means a real change:
             // a disabled window (true) asked to enable (true) changes, while an enabled one
             // (false) asked to enable (true) does not.
             return wasDisabled == enable;
           });
           return wasDisabled;
         }) != 0;
}

bool IsWindowEnabled(HWND hwnd) {
  auto s = detail::Snapshot(hwnd);
  return s && s->enabled;
}

bool ShowWindow(HWND hwnd, int showCommand) {
  return OnOwner(hwnd, [&] {
           bool wasVisible = false;
           // Every command except SW_HIDE counts as showing; the model keeps no other distinction.
           const bool show = showCommand != SW_HIDE;
           detail::Update(hwnd, Change::kVisible, [&](WindowState& s) {
             wasVisible = s.visible;
             s.visible = show;
             return wasVisible != show;
           });
           return wasVisible;
         }) != 0;
}

bool IsWindowVisible(HWND hwnd) {
  auto s = detail::Snapshot(hwnd);
  return s && s->visible;
}

void SetWindowText(HWND hwnd, const std::string& text) {
  // Passes the address of the caller's string, which is sound only because SendMessage returns
  // after the text has been handled. A posted message would leave the pointer dangling.
  SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&text));
}

std::string GetWindowText(HWND hwnd) {
  auto s = detail::Snapshot(hwnd);
  return s ? s->text : std::string{};
}

void SetFocus(HWND hwnd) {
  OnOwner(hwnd, [&] {
    const HWND dlg = detail::DialogOf(hwnd);
    // A dialog focused directly is not recorded as its own focused control, so the control it
    // remembered stays in its state; only g_focus moves.
    if (dlg && dlg != hwnd) {
      detail::Update(dlg, Change::kFocus, [&](WindowState& s) {
        const bool changed = s.focus != hwnd;
        s.focus = hwnd;
        return changed;
      });
    }
    g_focus = hwnd.value;
    return 0;
  });
}

HWND GetFocus() {
  HWND h{g_focus.load()};
  return IsWindow(h) ? h : HWND{};
}

bool EnableCloseItem(HWND hwnd, bool enable) {
  return OnOwner(hwnd, [&] {
           bool was = false;
           detail::Update(hwnd, Change::kCloseItem, [&](WindowState& s) {
             was = s.closeItemEnabled;
             s.closeItemEnabled = enable;
             return was != enable;
           });
           return was;
         }) != 0;
}

void SetMinimized(HWND hwnd, bool minimized) {
  detail::Update(hwnd, Change::kMinimized, [&](WindowState& s) {
    const bool changed = s.minimized != minimized;
    s.minimized = minimized;
    return changed;
  });
}

void UpdateWindow(HWND hwnd) {
  if (IsWindowVisible(hwnd)) SendMessage(hwnd, WM_PAINT, 0, 0);
}

// The order matters. WM_DESTROY goes out while the record, the children and the attached object
// still exist, so handlers can use them. Children, timers and focus follow while the handle still
// resolves. The object is looked up before RemoveRecord cuts the link and notified last, because
// PostNcDestroy may delete it. Destroying a window that has already gone returns false.
bool DestroyWindow(HWND hwnd) {
  return OnOwner(hwnd, [&] {
           if (!IsWindow(hwnd)) return false;
           CallWindowProcedure(hwnd, WM_DESTROY, 0, 0);
           GetBackend().WindowDestroyed(hwnd);
           for (HWND child : detail::Children(hwnd)) DestroyWindow(child);
           KillAllTimers(hwnd);
           if (g_focus.load() == hwnd.value) g_focus = 0;
           CWnd* object = detail::ObjectOf(hwnd);
           detail::RemoveRecord(hwnd);
           if (object) object->OnNcDestroyInternal();
           return true;
         }) != 0;
}

int CMenu::EnableMenuItem(UINT item, UINT flags) {
  // Only the Close item of a live window is supported; anything else gives -1.
  if (item != SC_CLOSE || !IsWindow(owner_)) return -1;
  // Either flag disables the item. Passing MF_GRAYED while Close is enabled turns it off and
  // returns MF_ENABLED, the state before the call.
  const bool was = EnableCloseItem(owner_, (flags & (MF_GRAYED | MF_DISABLED)) == 0);
  return static_cast<int>(was ? MF_ENABLED : MF_GRAYED);
}

// ---------------------------------------------------------------- CWnd

CWnd::~CWnd() {
  // Acts only if the window still names this object, so a window that has passed to another object
  // is left alone.
  if (m_hWnd && detail::ObjectOf(m_hWnd) == this) {
    const HWND h = m_hWnd;
    // Read before Detach, which clears owns_. Detaching first also keeps WM_DESTROY and the final
    // notification from reaching an object that is half destroyed.
    const bool owns = owns_;
    Detach();
    if (owns) ui::DestroyWindow(h);
  }
}

CWnd* CWnd::FromHandle(HWND hwnd) { return detail::ObjectOf(hwnd); }

bool CWnd::Attach(HWND hwnd) {
  CWnd* current = detail::ObjectOf(hwnd);
  // A permanent object is never displaced, though attaching it again to its own window succeeds. A
  // temporary one gives way and loses its handle below, so its destructor will not touch the
  // window.
  if (current && !current->temporary_) return current == this;
  if (!detail::SetObject(hwnd, this, current)) return false;
  if (current) current->m_hWnd = HWND{};
  m_hWnd = hwnd;
  return true;
}

// Ownership ends too: after this the object's destructor leaves the window alive, and the caller
// must destroy it.
HWND CWnd::Detach() {
  const HWND h = m_hWnd;
  if (h) detail::SetObject(h, nullptr, this);
  m_hWnd = HWND{};
  owns_ = false;
  return h;
}

void CWnd::OnNcDestroyInternal() {
  m_hWnd = HWND{};
  owns_ = false;
  // A window destroyed by one of its own handlers finishes in WindowProc, after the handler returned, so
  // that an object deleting itself in PostNcDestroy is never touched once it is gone.
  if (dispatchDepth_ > 0) {
    ncDestroyPending_ = true;
    return;
  }
  PostNcDestroy();
}

// The object is attached before WM_CREATE so that its own OnCreate receives the message, and the
// backend hears of the window only once creation is accepted. On refusal, DestroyWindow clears
// m_hWnd and owns_ through OnNcDestroyInternal, which can also run PostNcDestroy before false is
// returned.
bool CWnd::CreateEx(DWORD, const std::string& windowName, DWORD styleBits, int x, int y, int width, int height,
                    HWND parent, void*) {
  if (m_hWnd) return false;
  WindowState s;
  s.kind = WindowKind::kPopup;
  s.parent = parent;
  s.style = styleBits;
  s.rect = RectXYWH(x, y, width, height);
  s.text = windowName;
  // Starts hidden whatever the style says, so the ShowWindow below is a real change, made after
  // the backend knows the window.
  s.visible = false;
  // A popup is top-level: it is owned by `parent` but is not one of its children.
  const HWND h = detail::CreateRecord(s);
  Attach(h);
  owns_ = true;
  CREATESTRUCT cs{parent, x, y, width, height, styleBits, windowName};
  if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    ui::DestroyWindow(h);
    return false;
  }
  GetBackend().WindowCreated(h);
  if (styleBits & style::kVisible) ShowWindow(SW_SHOW);
  return true;
}

bool CWnd::DestroyWindow() { return m_hWnd && ui::DestroyWindow(m_hWnd); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ui::SendMessage(m_hWnd, message, wParam, lParam);
}
bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ui::PostMessage(m_hWnd, message, wParam, lParam);
}
void CWnd::SetWindowText(const std::string& text) { ui::SetWindowText(m_hWnd, text); }
std::string CWnd::GetWindowText() const { return ui::GetWindowText(m_hWnd); }
bool CWnd::EnableWindow(bool enable) { return ui::EnableWindow(m_hWnd, enable); }
bool CWnd::IsWindowEnabled() const { return ui::IsWindowEnabled(m_hWnd); }
bool CWnd::ShowWindow(int showCommand) { return ui::ShowWindow(m_hWnd, showCommand); }
bool CWnd::IsWindowVisible() const { return ui::IsWindowVisible(m_hWnd); }
bool CWnd::IsIconic() const {
  auto s = detail::Snapshot(m_hWnd);
  return s && s->minimized;
}
void CWnd::SetFocus() { ui::SetFocus(m_hWnd); }
void CWnd::UpdateWindow() { ui::UpdateWindow(m_hWnd); }

CWnd* CWnd::GetDlgItem(int id) const {
  const HWND child = ui::GetDlgItem(m_hWnd, id);
  if (!child) return nullptr;
  // Also finds a temporary object made by an earlier call, so repeated calls return the same
  // pointer.
  if (CWnd* obj = detail::ObjectOf(child)) return obj;
  auto temp = std::make_unique<CWnd>();
  temp->temporary_ = true;
  if (!temp->Attach(child)) return nullptr;
  // The parent object owns the temporary one, so callers must not delete the pointer or keep it
  // beyond the parent object's life.
  tempChildren_.push_back(std::move(temp));
  return tempChildren_.back().get();
}

CWnd* CWnd::GetParent() const { return detail::ObjectOf(ui::GetParent(m_hWnd)); }

void CWnd::GetClientRect(CRect* rect) const {
  if (!rect) return;
  const CSize size = GetClientSize(m_hWnd);
  *rect = RectXYWH(0, 0, size.cx, size.cy);
}

void CWnd::CenterWindow(CWnd*) {
  // Centred on the screen: the owner may still be hidden (the splash is shown before the dialog).
  const CSize screen = GetBackend().ScreenSize();
  detail::Update(m_hWnd, Change::kRect, [&](WindowState& s) {
    // Only popups keep their rect in screen pixels; other kinds are left as they are. A 400 x 300
    // popup on a 1920 x 1080 screen lands at 760, 390.
    if (s.kind != WindowKind::kPopup) return false;
    const CRect r = RectXYWH((screen.cx - s.rect.Width()) / 2, (screen.cy - s.rect.Height()) / 2, s.rect.Width(),
                             s.rect.Height());
    const bool changed = r != s.rect;
    s.rect = r;
    return changed;
  });
}

HICON CWnd::SetIcon(HICON icon, bool bigIcon) {
  HICON previous = nullptr;
  detail::Update(m_hWnd, Change::kIcon, [&](WindowState& s) {
    HICON& slot = bigIcon ? s.bigIcon : s.smallIcon;
    previous = slot;
    slot = icon;
    return previous != icon;
  });
  return previous;
}

CMenu* CWnd::GetSystemMenu(bool) {
  // The menu is a member reused by each call, so the pointer is valid as long as this object and
  // must not be deleted.
  systemMenu_ = CMenu(m_hWnd);
  return &systemMenu_;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void*) { return ui::SetTimer(m_hWnd, id, elapseMs); }
bool CWnd::KillTimer(UINT_PTR id) { return ui::KillTimer(m_hWnd, id); }

int CWnd::MessageBox(const std::string& text, const std::string& caption, UINT type) {
  return ui::MessageBox(this, text, caption, type);
}

const MessageMap* CWnd::GetMessageMap() const { return nullptr; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handlers may send further messages to the same window. Without saving and restoring, Default()
  // called after such a nested message would process the inner message instead of the outer one.
  const Current saved = current_;
  current_ = Current{message, wParam, lParam};
  ++dispatchDepth_;
  LRESULT result = 0;
  bool handled = false;
  for (const MessageMap* map = GetMessageMap(); map && !handled; map = map->Base())
    handled = map->Dispatch(*this, message, wParam, lParam, result);
  if (!handled) result = DefWindowProc(message, wParam, lParam);
  current_ = saved;
  // Only the outermost call finishes a pending destruction. If a handler at depth 2 destroys the
  // window, the return to depth 1 does nothing and the return to 0 runs PostNcDestroy. Until then
  // handlers run with a null m_hWnd.
  if (--dispatchDepth_ == 0 && ncDestroyPending_) {
    ncDestroyPending_ = false;
    PostNcDestroy();  // may delete this object: nothing of it is touched afterwards
  }
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ui::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Uses the parameters as they were delivered, so values a handler changes or passes to its base do
// not alter the default processing.
LRESULT CWnd::Default() { return DefWindowProc(current_.message, current_.wParam, current_.lParam); }

int CWnd::OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnDestroy() { Default(); }

// Looks the object up for each message, so attaching or detaching takes effect from the next one.
// A null handle yields 0.
LRESULT CallWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return 0;
  if (CWnd* object = detail::ObjectOf(hwnd)) return object->WindowProc(message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace ui
