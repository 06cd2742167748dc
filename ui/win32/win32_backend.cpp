// The framework's side of the Win32 backend: the window model turned into native calls (native.h), native
// input turned into the framework's messages, and the waits that keep both queues moving.
#include "ui/win32/win32_backend.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "resources/resources.h"
#include "ui/dialog_template.h"
#include "ui/dynamic.h"
#include "ui/input.h"
#include "ui/message_box.h"
#include "ui/win32/native.h"
#include "ui/win32/text.h"

namespace ui::win32 {
namespace {
using SteadyClock = std::chrono::steady_clock;

// Longest slice of native waiting; a safety net only, every wake ends the wait at once.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);
// Least time between two rounds of native messages while a long command moves the progress bar.
constexpr auto kKeepAlivePeriod = std::chrono::milliseconds(40);

// Any kind without a case of its own is shown as a label.
native::ControlKind KindOf(WindowKind kind) {
  switch (kind) {
    case WindowKind::kPushButton: return native::ControlKind::kPushButton;
    case WindowKind::kCheckBox: return native::ControlKind::kCheckBox;
    case WindowKind::kRadioButton: return native::ControlKind::kRadioButton;
    case WindowKind::kGroupBox: return native::ControlKind::kGroupBox;
    case WindowKind::kEdit: return native::ControlKind::kEdit;
    case WindowKind::kComboBox: return native::ControlKind::kComboBox;
    case WindowKind::kProgressBar: return native::ControlKind::kProgressBar;
    default: return native::ControlKind::kLabel;
  }
}

// Template coordinates have 16 bits. Clamping turns 40000 into 32767, where a bare cast would wrap
// it to -25536.
short Du(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }

native::DialogSpec SpecOf(const DialogTemplate& t, const std::string& caption) {
  native::DialogSpec spec;
  spec.caption = Widen(caption);
  spec.face = Widen(t.fontFace);
  spec.pointSize = t.pointSize > 0 ? t.pointSize : 9;
  spec.cx = Du(t.size.cx);
  spec.cy = Du(t.size.cy);
  spec.sysMenu = (t.style & style::kSysMenu) != 0;
  spec.thickFrame = (t.style & style::kThickFrame) != 0;
  spec.vScroll = (t.style & style::kVScroll) != 0;
  return spec;
}

native::ControlSpec ControlOf(const WindowState& s) {
  native::ControlSpec c;
  c.kind = KindOf(s.kind);
  c.id = s.id;
  c.text = Widen(s.text);
  c.x = Du(s.rect.left);
  c.y = Du(s.rect.top);
  c.cx = Du(s.rect.Width());
  c.cy = Du(s.rect.Height());
  c.isDefault = (s.style & style::kDefault) != 0;
  c.tabStop = (s.style & style::kTabStop) != 0;
  c.group = (s.style & style::kGroup) != 0;
  c.border = (s.style & style::kBorder) != 0;
  c.readOnly = (s.style & style::kReadOnly) != 0;
  c.autoHScroll = (s.style & style::kAutoHScroll) != 0;
  c.vScroll = (s.style & style::kVScroll) != 0;
  c.smooth = (s.style & style::kSmooth) != 0;
  c.disabled = !s.enabled;
  c.bigText = (s.style & style::kBigText) != 0;
  return c;
}

// The controls a screen reader names by the label before them; the others it names by their own text.
bool NamedByLabel(WindowKind kind) {
  return kind == WindowKind::kEdit || kind == WindowKind::kComboBox || kind == WindowKind::kProgressBar;
}

// Width and height of a Windows bitmap file (BITMAPFILEHEADER, then BITMAPINFOHEADER).
std::optional<CSize> BmpSize(res::ResourceBytes b) {
  // 26 bytes reach just past the height: a 14-byte file header, then size, width and height of 4
  // bytes each.
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  auto le32 = [&](std::size_t at) {
    // Put together byte by byte, so neither the alignment of the data nor the byte order of the
    // machine matters.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(b[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  const int w = le32(18);
  const int h = le32(22);
  if (w <= 0 || h == 0) return std::nullopt;
  // A negative height only says that the rows run from the top down, so its sign is dropped.
  return CSize{w, h < 0 ? -h : h};
}

}  // namespace

struct Win32Backend::Impl : native::InputSink {
  struct Native {
    native::Window window = nullptr;
    HWND top;  // the dialog or popup this window belongs to (itself for top-level ones)
    WindowKind kind = WindowKind::kPopup;
  };

  bool ok = false;
  // Keyed by the handle's value. Add fills this map and byNative together, and an entry leaves
  // both when its window is destroyed.
  std::map<std::uint32_t, Native> natives;
  std::map<native::Window, HWND> byNative;
  std::map<int, CSize> baseUnits;  // per dialog template
  // Not owned; null when no hooks are set.
  Win32TestHooks* hooks = nullptr;
  // Tells WaitForInput to stop. It is separate from the posted message, so a wake that comes
  // before the wait begins is not lost.
  std::atomic<bool> woken{false};
  // True while a wake message is on its way, so many wakes in a row put only one into the native
  // queue.
  std::atomic<bool> wakePosted{false};
  int insideBox = 0;        // a box or the file dialog runs its own loop
  // Set while this backend pumps native messages; a handler that asks for another round is turned
  // away.
  bool insideNative = false;
  // Set while the focus is being copied from one side to the other, so the echo of that move is
  // ignored.
  bool syncingFocus = false;
  SteadyClock::time_point lastKeepAlive{};

  // Map entries do not move, so the pointer holds until that very entry is erased.
  Native* Find(HWND h) {
    auto it = natives.find(h.value);
    return it == natives.end() ? nullptr : &it->second;
  }
  // An unknown window gives an empty handle. That also covers messages sent while a dialog is
  // still being created and not yet registered.
  HWND HandleOf(native::Window w) const {
    auto it = byNative.find(w);
    return it == byNative.end() ? HWND{} : it->second;
  }
  // Finds the native owner for a new dialog or box. A hidden top-level window gives null, so
  // nothing is owned by a window the user cannot see.
  native::Window TopLevelOf(HWND h) {
    Native* n = Find(h);
    if (!n) return nullptr;
    Native* top = Find(n->top);
    auto s = GetWindowState(n->top);
    return top && s && s->visible ? top->window : nullptr;
  }
  void Add(HWND h, native::Window w, HWND top, WindowKind kind) {
    natives[h.value] = Native{w, top, kind};
    byNative[w] = h;
  }

  void CreateDialogWindow(HWND h, const WindowState& s) {
    native::DialogSpec spec = SpecOf(*s.dialogTemplate, s.text);
    // The children must exist in the model already, since the native controls are created in one
    // go with the dialog.
    const std::vector<HWND> children = GetChildWindows(h);
    for (HWND child : children)
      if (auto cs = GetWindowState(child)) spec.controls.push_back(ControlOf(*cs));
    std::vector<native::Window> controls;
    native::Window dialog = native::CreateDialogWindow(spec, TopLevelOf(s.parent), controls);
    if (!dialog) return;
    // A dialog is its own top. It and its controls must be registered before ApplyAll, because
    // Apply does nothing for an unknown window.
    Add(h, dialog, h, WindowKind::kDialog);
    for (std::size_t i = 0; i < children.size() && i < controls.size(); ++i)
      if (auto cs = GetWindowState(children[i])) Add(children[i], controls[i], h, cs->kind);
    // The template creates controls hidden and combo boxes empty; this brings them up to the
    // model. The dialog itself is still hidden, so it is filled and centered before it appears.
    for (HWND child : children) ApplyAll(child);
    native::CenterOnScreen(dialog);
  }

  void ApplyAll(HWND h) {
    for (Change c : {Change::kText, Change::kEnabled, Change::kItems, Change::kSelection, Change::kRange, Change::kPos,
                     Change::kCheck, Change::kFont, Change::kColors, Change::kAccessibleName, Change::kVisible})
      Apply(h, c);
  }

  // Children made on a shown dialog get native controls of their own, in the model's (tab) order.
  void AddNewChildren(HWND dialog) {
    Native* d = Find(dialog);
    if (!d || d->kind != WindowKind::kDialog) return;
    const native::Window dialogWindow = d->window;
    native::Window after = nullptr;
    for (HWND child : GetChildWindows(dialog)) {
      if (Native* n = Find(child)) {
        after = n->window;
        continue;
      }
      auto cs = GetWindowState(child);
      if (!cs) continue;
      native::Window w = native::CreateControl(dialogWindow, ControlOf(*cs), after);
      if (!w) continue;
      Add(child, w, dialog, cs->kind);
      ApplyAll(child);
      after = w;
    }
  }

  void Apply(HWND h, Change change) {
    Native* n = Find(h);
    if (!n) return;
    auto s = GetWindowState(h);
    if (!s) return;
    native::Window w = n->window;
    const bool top = n->top == h;
    switch (change) {
      case Change::kText:
        if (n->kind != WindowKind::kComboBox && n->kind != WindowKind::kProgressBar) native::SetText(w, Widen(s->text));
        break;
      case Change::kEnabled: native::Enable(w, s->enabled); break;
      case Change::kVisible:
        native::Show(w, s->visible, top);
        if (top && s->visible) Apply(h, Change::kFocus);
        break;
      case Change::kItems:
        if (n->kind == WindowKind::kComboBox) {
          std::vector<std::wstring> items;
          for (const ComboItem& item : s->items) items.push_back(Widen(item.text));
          native::SetComboItems(w, items, s->curSel);
        }
        break;
      case Change::kSelection:
        if (n->kind == WindowKind::kComboBox) native::SetComboSelection(w, s->curSel);
        break;
      case Change::kRange:
      case Change::kPos:
        if (n->kind == WindowKind::kProgressBar) {
          native::SetProgress(w, s->rangeMin, s->rangeMax, s->pos);
          if (change == Change::kPos) KeepAlive();
        }
        break;
      case Change::kCheck:
        if (n->kind == WindowKind::kCheckBox || n->kind == WindowKind::kRadioButton) native::SetCheck(w, s->check);
        break;
      case Change::kIcon:
        if (top && s->bigIcon) native::SetIcon(w, s->bigIcon->resourceId);
        break;
      case Change::kCloseItem:
        if (top) native::EnableCloseItem(w, s->closeItemEnabled);
        break;
      case Change::kFocus:
        if (Native* f = Find(s->focus); f && !syncingFocus && s->visible) {
          syncingFocus = true;
          native::SetFocusTo(f->window);
          syncingFocus = false;
        }
        break;
      case Change::kRect:
        // Popups are placed in screen pixels, controls in their dialog's units; a dialog's rect gives the
        // size of its client area in its units (where it stands on the screen is the native window's).
        if (n->kind == WindowKind::kPopup)
          native::Move(w, s->rect.left, s->rect.top, s->rect.Width(), s->rect.Height());
        else if (top)
          native::SizeClient(w, s->rect.Width(), s->rect.Height());
        else
          native::MoveControl(w, s->rect.left, s->rect.top, s->rect.Width(), s->rect.Height());
        break;
      case Change::kChildren:
        if (top) AddNewChildren(h);
        break;
      case Change::kFont:
        if (!top) {
          std::optional<native::FontSpec> font;
          if (s->font) font = native::FontSpec{Widen(s->font->face), s->font->height, s->font->weight};
          native::SetFont(w, font);
        }
        break;
      case Change::kColors: native::SetColors(w, s->textColor, s->backColor); break;
      case Change::kAccessibleName:
        if (top) break;
        if (NamedByLabel(n->kind))
          native::SetNameLabel(w, Widen(s->accessibleName));
        else
          native::SetNameAnnotation(w, Widen(s->accessibleName));
        break;
      case Change::kScroll:
        if (top && (s->style & style::kVScroll) != 0) native::SetVScroll(w, s->scrollRange, s->scrollPage, s->scrollPos);
        break;
      case Change::kMinimized:
        if (top) native::SetMinimized(w, s->minimized);
        break;
    }
  }

  // Native messages handled without waiting, so the window repaints and takes input during long work.
  void KeepAlive() {
    const auto now = SteadyClock::now();
    // No round inside another one or under a box, whose own loop already handles messages. At 40
    // ms apart, a thousand steps within one second cause about 25 rounds at most.
    if (insideNative || insideBox > 0 || now - lastKeepAlive < kKeepAlivePeriod) return;
    lastKeepAlive = now;
    // Handlers run by Pump may move the bar again; the flag keeps that from nesting.
    insideNative = true;
    native::Pump();
    insideNative = false;
  }

  // InputSink: native input becomes the framework's input (which honours enabled and visible state).
  void Clicked(native::Window dialog, int id) override { ClickButton(HandleOf(dialog), id); }
  void SelectionChanged(native::Window dialog, int id, int index) override {
    SelectComboItem(HandleOf(dialog), id, index);
  }
  bool Key(native::Window dialog, int vk, bool alt) override {
    return alt ? PressSysKey(HandleOf(dialog), vk) : PressKey(HandleOf(dialog), vk);
  }
  void CloseBox(native::Window top) override { PressCloseBox(HandleOf(top)); }
  void RightButtonUp(native::Window dialog, int x, int y) override {
    ui::RightButtonUp(HandleOf(dialog), CPoint{x, y});
  }
  void FocusMoved(native::Window, native::Window control) override {
    if (syncingFocus) return;
    if (HWND h = HandleOf(control)) {
      syncingFocus = true;
      SetFocus(h);
      syncingFocus = false;
    }
  }
  void Minimized(native::Window top, bool minimized) override {
    if (HWND h = HandleOf(top)) SetMinimized(h, minimized);
  }
  // Only a frame the user may resize tells its window; the fixed dialogs never heard of sizes.
  void Resized(native::Window dialog, int cx, int cy) override {
    const HWND h = HandleOf(dialog);
    auto s = h ? GetWindowState(h) : std::nullopt;
    if (s && (s->style & style::kThickFrame) != 0) NotifyResized(h, CSize{cx, cy});
  }
  void Scrolled(native::Window dialog, int position) override {
    if (HWND h = HandleOf(dialog)) NotifyScrolled(h, position);
  }
  // While a box runs its own loop, a worker's SendMessage is handled here; posted messages wait for the
  // loop that runs after the box.
  void Woken() override {
    wakePosted = false;
    if (insideBox > 0) {
      MSG msg{};
      PeekMessage(&msg, HWND{}, 0, 0, PM_NOREMOVE);
    }
  }
};

// The native side keeps a bare pointer to the Impl until Stop, so the Impl must outlive it.
Win32Backend::Win32Backend() : impl_(std::make_unique<Impl>()) { impl_->ok = native::Start(impl_.get()); }

Win32Backend::~Win32Backend() {
  for (auto& [value, n] : impl_->natives)
    if (n.top.value == value) native::Destroy(n.window);
  // Clears the sink before impl_ is freed, so no late message reaches a dead object.
  native::Stop();
}

bool Win32Backend::Ok() const { return impl_->ok; }
void Win32Backend::SetTestHooks(Win32TestHooks* hooks) { impl_->hooks = hooks; }

void* Win32Backend::NativeWindow(HWND hwnd) const {
  Impl::Native* n = impl_->Find(hwnd);
  return n ? n->window : nullptr;
}

void Win32Backend::WindowCreated(HWND h) {
  auto s = GetWindowState(h);
  if (!s || impl_->Find(h)) return;
  if (s->kind == WindowKind::kDialog && s->dialogTemplate) {
    impl_->CreateDialogWindow(h, *s);
  } else if (s->kind == WindowKind::kPopup) {
    if (native::Window w = native::CreatePopup(s->rect.left, s->rect.top, s->rect.Width(), s->rect.Height()))
      impl_->Add(h, w, h, WindowKind::kPopup);
  } else {
    return;
  }
  for (Change c : {Change::kText, Change::kIcon, Change::kCloseItem, Change::kColors, Change::kScroll, Change::kEnabled,
                   Change::kVisible})
    impl_->Apply(h, c);
}

void Win32Backend::WindowDestroyed(HWND h) {
  Impl::Native* n = impl_->Find(h);
  if (!n) return;
  if (n->top == h) {
    // The native children go with their dialog; forget them so later notices find nothing.
    native::Window window = n->window;
    std::erase_if(impl_->natives, [h](const auto& entry) { return entry.second.top == h; });
    std::erase_if(impl_->byNative, [this](const auto& entry) { return !impl_->Find(entry.second); });
    native::Destroy(window);
  } else {
    // A control destroyed on its own (one made at run time, say) leaves its dialog.
    native::Window window = n->window;
    impl_->byNative.erase(window);
    impl_->natives.erase(h.value);
    native::Destroy(window);
  }
}

void Win32Backend::WindowChanged(HWND h, Change change) { impl_->Apply(h, change); }

void Win32Backend::ModalBegin(HWND h) {
  if (Impl::Native* n = impl_->Find(h)) native::Show(n->window, true, true);
}

// False means that native messages are being pumped further up the stack and no wait took place.
// True means a wake or the deadline, without saying which.
bool Win32Backend::WaitForInput(SteadyClock::time_point deadline) {
  if (impl_->insideNative) return false;
  impl_->insideNative = true;
  // The exchange uses up the wake, so one set before the call ends the wait at once and does not
  // count twice.
  while (!impl_->woken.exchange(false)) {
    const auto now = SteadyClock::now();
    if (now >= deadline) break;
    const auto slice = std::min<SteadyClock::duration>(deadline - now, kWaitSlice);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(slice).count();
    // A remainder of 0.4 ms rounds down to 0, which would make the loop spin, so at least 1 ms is
    // waited.
    native::WaitAndPump(static_cast<std::uint32_t>(std::max<long long>(ms, 1)));
    if (impl_->hooks) impl_->hooks->Idle();
  }
  impl_->insideNative = false;
  return true;
}

void Win32Backend::Wake() {
  // The flag is set before the message is posted, so it is already visible when the message ends
  // the native wait.
  impl_->woken = true;
  if (!impl_->wakePosted.exchange(true)) native::PostWake();
}

int Win32Backend::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  Win32TestHooks* hooks = impl_->hooks;
  std::function<int()> answer;
  if (hooks)
    answer = [&] {
      // Captures by reference, which is sound because ShowMessageBox returns before these
      // variables go. An id other than IDOK or IDCANCEL means "no answer yet", and the question is
      // asked again.
      const int id = hooks->AnswerBox(text, caption, type);
      return id == IDOK ? 1 : id == IDCANCEL ? 2 : 0;
    };
  // A count, not a flag, since one box can open while another is up. While it is above zero,
  // KeepAlive stays quiet and Woken serves sent messages.
  ++impl_->insideBox;
  const int result = native::ShowMessageBox(impl_->TopLevelOf(owner), Widen(text), Widen(caption), type, answer);
  --impl_->insideBox;
  const int id = result == 1 ? IDOK : IDCANCEL;
  if (hooks) hooks->BoxEnded(text, caption, type, id);
  return id;
}

std::optional<std::string> Win32Backend::FileOpenDialog(const FileDialogRequest& request) {
  // Hooks that answer for files do so without any dialog being shown.
  if (impl_->hooks && impl_->hooks->AnswersFiles()) return impl_->hooks->AnswerFile(request);
  ++impl_->insideBox;
  auto path = native::OpenFileDialog(impl_->TopLevelOf(request.owner), SystemFilter(request.filter),
                                     Widen(request.defaultExtension), Widen(request.fileName));
  --impl_->insideBox;
  if (!path) return std::nullopt;
  return Narrow(*path);
}

bool Win32Backend::IsKeyDown(int vk) {
  if (impl_->hooks)
    if (std::optional<bool> held = impl_->hooks->KeyOverride(vk)) return *held;
  return native::IsKeyDown(vk);
}

// Every cursor other than the wait cursor, the null one included, is shown as the arrow.
void Win32Backend::CursorChanged(HCURSOR cursor) { native::SetWaitCursor(cursor && cursor->id == IDC_WAIT); }

CSize Win32Backend::DialogBaseUnits(const DialogTemplate& t) {
  // Measuring creates a native dialog, so it is done once per template id and the first result is
  // kept.
  if (auto it = impl_->baseUnits.find(t.id); it != impl_->baseUnits.end()) return it->second;
  int x = 0;
  int y = 0;
  native::BaseUnits(SpecOf(t, std::string(t.caption)), x, y);
  return impl_->baseUnits[t.id] = CSize{x, y};
}

CSize Win32Backend::ScreenSize() {
  int cx = 0;
  int cy = 0;
  native::ScreenSize(cx, cy);
  return CSize{cx, cy};
}

std::optional<CSize> Win32Backend::BitmapSize(int resourceId) {
  auto bytes = res::FindResource("BITMAP", resourceId);
  return bytes ? BmpSize(*bytes) : std::nullopt;
}

namespace {
// Draws on the canvas until it is destroyed; that is the step that shows the picture.
class CanvasSurface : public PaintSurface {
 public:
  CanvasSurface(std::unique_ptr<native::Canvas> canvas, Win32TestHooks* hooks, CRect rect)
      : canvas_(std::move(canvas)), hooks_(hooks), rect_(rect) {}
  ~CanvasSurface() override {
    // Reset by hand, because members are destroyed only after the destructor's body, and the hook
    // must run once the picture is up.
    canvas_.reset();  // the picture reaches the screen
    if (hooks_) hooks_->PopupPainted(rect_);
  }
  CanvasSurface(const CanvasSurface&) = delete;
  CanvasSurface& operator=(const CanvasSurface&) = delete;
  void DrawBitmap(int resourceId, int x, int y) override {
    // A missing resource draws nothing and is not an error.
    if (auto bytes = res::FindResource("BITMAP", resourceId)) canvas_->DrawBmpFile(bytes->data(), bytes->size(), x, y);
  }
  void DrawIcon(HICON icon, int x, int y) override {
    if (icon) canvas_->DrawIcon(icon->resourceId, x, y);
  }
  void DrawText(const std::string& text, const FontSpec& font, int x, int y, TextAlign align) override {
    const int a = align == TextAlign::kCenter ? 1 : align == TextAlign::kRight ? 2 : 0;
    // Falls back to a height of 12 and the normal weight, 400, when the font leaves them at zero
    // or below.
    canvas_->DrawLabel(Widen(text), Widen(font.face), font.height > 0 ? font.height : 12,
                      font.weight > 0 ? font.weight : 400, x, y, a);
  }

 private:
  std::unique_ptr<native::Canvas> canvas_;
  Win32TestHooks* hooks_;
  CRect rect_;
};
}  // namespace

std::unique_ptr<PaintSurface> Win32Backend::BeginPaint(HWND h) {
  Impl::Native* n = impl_->Find(h);
  if (!n || n->kind != WindowKind::kPopup) return nullptr;  // dialogs are painted by their native controls
  // The canvas is null when the popup has no client area, and the caller then gets no surface.
  auto canvas = native::BeginCanvas(n->window);
  if (!canvas) return nullptr;
  const auto s = GetWindowState(h);
  return std::make_unique<CanvasSurface>(std::move(canvas), impl_->hooks, s ? s->rect : CRect{});
}

}  // namespace ui::win32
