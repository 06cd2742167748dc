// The wx backend's side of the framework: window notifications, waiting in the native event loop,
// message boxes, the file dialog, key state, the cursor and painting.
#include "ui/wx/wx_impl.h"
#include "ui/wx/wx_message_box.h"

#include <wx/evtloop.h>
#include <wx/filedlg.h>

#include <thread>

namespace ui::wx {
namespace {
using SteadyClock = std::chrono::steady_clock;

// How long a box of our own stays on screen before its answerer ends it.
constexpr int kAnsweredBoxShowMs = 300;

// Longest slice of native waiting; a safety net only, every posted message wakes the wait at once.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);
// Least time between two rounds of native events while a long command moves the progress bar.
constexpr auto kKeepAlivePeriod = std::chrono::milliseconds(40);

// A worker's SendMessage to this thread must not wait for the operator to close a box: while one is up,
// messages sent from other threads are handled whenever the toolkit goes idle (a send wakes it through
// Wake()); posted messages stay queued for the loop that runs after the box.
void HandleSendsWhileIdle(wxIdleEvent& event) {
  MSG msg{};
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  event.Skip();
}

// "Label|pattern|Label|pattern||" without the empty pairs that end it; each pattern matches names in
// any letter case, as file names on the system the filters come from do.
wxString Wildcard(const std::string& filter) {
  wxArrayString parts = wxSplit(ToWx(filter), '|', '\0');
  wxString out;
  for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    if (!out.empty()) out += '|';
    out += parts[i] + '|' + ToWx(CaseBlindPattern(FromWx(parts[i + 1])));
  }
  return out;
}

// Draws into a copy of the window's picture in memory and puts it on screen in one piece when done.
class MemorySurface : public PaintSurface {
 public:
  MemorySurface(WxBackend::Impl& impl, PopupWindow* popup)
      : impl_(impl), popup_(popup), picture_(popup->GetClientSize(), 24), dc_(picture_) {
    dc_.SetBackground(*wxBLACK_BRUSH);
    dc_.Clear();
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc_.SetTextForeground(*wxBLACK);
  }
  ~MemorySurface() override {
    dc_.SelectObject(wxNullBitmap);
    popup_->SetPicture(picture_);
    impl_.WaitPainted(popup_);
    if (!impl_.hooks) return;
    const wxRect r(popup_->GetPosition(), popup_->GetClientSize());
    impl_.hooks->PopupPainted({CRect{r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1}, popup_->Painted()});
  }
  void DrawBitmap(int resourceId, int x, int y) override {
    const wxBitmap& b = impl_.Bitmap(resourceId);
    if (b.IsOk()) dc_.DrawBitmap(b, x, y);
  }
  void DrawIcon(HICON icon, int x, int y) override {
    const wxIconBundle& bundle = impl_.Icons(icon->resourceId);
    if (!bundle.IsEmpty()) dc_.DrawIcon(bundle.GetIconOfExactSize(bundle.GetIconByIndex(0).GetSize()), x, y);
  }
  void DrawText(const std::string& text, const FontSpec& font, int x, int y, TextAlign align) override {
    dc_.SetFont(FontFor(font));
    const wxString t = ToWx(text);
    const int width = dc_.GetTextExtent(t).GetWidth();
    const int left = align == TextAlign::kCenter ? x - width / 2 : align == TextAlign::kRight ? x - width : x;
    dc_.DrawText(t, left, y);
  }

 private:
  WxBackend::Impl& impl_;
  PopupWindow* popup_;
  wxBitmap picture_;
  wxMemoryDC dc_;
};
}  // namespace

void WxBackend::Impl::KeepAlive(bool force) {
  const auto now = SteadyClock::now();
  if (insideNative || (!force && now - lastKeepAlive < kKeepAlivePeriod)) return;
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop) return;
  lastKeepAlive = now;
  insideNative = true;
  loop->YieldFor(wxEVT_CATEGORY_ALL);
  insideNative = false;
}

void WxBackend::Impl::WaitPainted(PopupWindow* popup) {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop || !popup->IsShown()) return;
  popup->Update();
  const auto giveUp = SteadyClock::now() + std::chrono::seconds(1);
  while (!popup->Painted() && SteadyClock::now() < giveUp) {
    loop->YieldFor(wxEVT_CATEGORY_UI);
    if (!popup->Painted()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

WxBackend::WxBackend() : impl_(std::make_unique<Impl>()) {}

WxBackend::~WxBackend() {
  for (auto& [value, native] : impl_->natives)
    if (native.top.value == value) native.window->Destroy();
}

void WxBackend::SetTestHooks(WxTestHooks* hooks) { impl_->hooks = hooks; }

wxDialog* WxInternals::OpenMessageBox(const WxBackend& backend) { return backend.impl_->openBox; }

wxFileDialog* WxInternals::OpenFileDialog(const WxBackend& backend) { return backend.impl_->openFileDialog; }

std::unique_ptr<wxFileDialog> WxInternals::MakeFileDialog(const WxBackend& backend, const FileDialogRequest& request) {
  return backend.impl_->MakeFileDialog(request);
}

wxWindow* WxInternals::NativeWindow(const WxBackend& backend, HWND hwnd) {
  WxBackend::Impl::Native* n = backend.impl_->Find(hwnd);
  return n ? n->window : nullptr;
}

std::vector<HWND> WxInternals::Dialogs(const WxBackend& backend) {
  std::vector<HWND> dialogs;
  for (const auto& [value, native] : backend.impl_->natives)
    if (native.kind == WindowKind::kDialog) dialogs.push_back(HWND{value});
  return dialogs;
}

void WxInternals::ProcessNativeEvents(WxBackend& backend) { backend.impl_->KeepAlive(true); }

void WxBackend::WindowCreated(HWND h) {
  auto s = GetWindowState(h);
  if (!s || impl_->Find(h)) return;
  if (s->kind == WindowKind::kDialog && s->dialogTemplate)
    impl_->CreateDialogWindow(h, *s);
  else if (s->kind == WindowKind::kPopup)
    impl_->CreatePopup(h, *s);
  else
    return;
  for (Change c : {Change::kIcon, Change::kCloseItem, Change::kColors, Change::kAccessibleName, Change::kScroll,
                   Change::kEnabled, Change::kVisible})
    impl_->Apply(h, c);
}

void WxBackend::WindowDestroyed(HWND h) {
  Impl::Native* n = impl_->Find(h);
  if (!n) return;
  if (n->top == h) {
    // The native children go with their dialog; forget them so later notices find nothing.
    wxWindow* window = n->window;
    std::erase_if(impl_->natives, [h](const auto& entry) { return entry.second.top == h; });
    window->Hide();
    window->Destroy();
  } else {
    // A control destroyed while its dialog stays.
    wxWindow* window = n->window;
    impl_->natives.erase(h.value);
    window->Destroy();
  }
}

void WxBackend::WindowChanged(HWND h, Change change) { impl_->Apply(h, change); }

void WxBackend::ModalBegin(HWND h) {
  if (Impl::Native* n = impl_->Find(h)) n->window->Raise();
}

IdleAction WxBackend::Idle(HWND) { return impl_->Aborting() ? IdleAction::kAbort : IdleAction::kWait; }

bool WxBackend::WaitForInput(SteadyClock::time_point deadline) {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop || impl_->insideNative) return false;
  impl_->insideNative = true;
  while (!impl_->woken.exchange(false) && !impl_->Aborting()) {
    const auto now = SteadyClock::now();
    if (now >= deadline) break;
    const auto slice = std::min<SteadyClock::duration>(deadline - now, kWaitSlice);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(slice).count();
    loop->DispatchTimeout(static_cast<unsigned long>(std::max<long long>(ms, 1)));
  }
  impl_->insideNative = false;
  return true;
}

void WxBackend::Wake() {
  impl_->woken = true;
  wxWakeUpIdle();
}

int WxBackend::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  BoxRecord record{owner, text, caption, type, 0};
  const bool wasInside = impl_->insideNative;
  impl_->insideNative = true;
  MessageBoxDialog box(impl_->TopLevelOf(owner), ToWx(text), ToWx(caption), type);
  box.Bind(wxEVT_IDLE, HandleSendsWhileIdle);
  WxTestHooks* hooks = impl_->hooks;
  wxTimer answerer;
  if (hooks && hooks->AnswersBoxes()) {
    // The driver's answer ends the box once it has been on screen for a moment.
    answerer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (const int answer = hooks->AnswerBox(record); answer != 0 && box.IsModal())
        box.EndModal(answer == IDOK ? wxID_OK : wxID_CANCEL);
    });
    answerer.StartOnce(kAnsweredBoxShowMs);
  }
  impl_->openBox = &box;
  const int result = box.ShowModal();
  impl_->openBox = nullptr;
  impl_->insideNative = wasInside;
  record.answer = result == wxID_OK ? IDOK : IDCANCEL;
  if (hooks) hooks->BoxEnded(record);
  return record.answer;
}

std::unique_ptr<wxFileDialog> WxBackend::Impl::MakeFileDialog(const FileDialogRequest& request) {
  // Without a folder of its own the chooser would open on recent files; start where the program was started.
  return std::make_unique<wxFileDialog>(TopLevelOf(request.owner), "Open", wxGetCwd(), ToWx(request.fileName),
                                        Wildcard(request.filter), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

std::optional<std::string> WxBackend::FileOpenDialog(const FileDialogRequest& request) {
  if (impl_->hooks && impl_->hooks->AnswersFiles()) return impl_->hooks->AnswerFile(request);
  const std::unique_ptr<wxFileDialog> dialog = impl_->MakeFileDialog(request);
  const bool wasInside = impl_->insideNative;
  impl_->insideNative = true;
  impl_->openFileDialog = dialog.get();
  const int result = dialog->ShowModal();
  impl_->openFileDialog = nullptr;
  impl_->insideNative = wasInside;
  if (result != wxID_OK) return std::nullopt;
  return FromWx(dialog->GetPath());
}

bool WxBackend::IsKeyDown(int vk) {
  if (impl_->hooks)
    if (std::optional<bool> held = impl_->hooks->KeyOverride(vk)) return *held;
  switch (vk) {
    case VK_LBUTTON: return wxGetMouseState().LeftIsDown();
    case VK_RBUTTON: return wxGetMouseState().RightIsDown();
    case VK_SHIFT: return wxGetKeyState(WXK_SHIFT);
    case VK_CONTROL: return wxGetKeyState(WXK_CONTROL);
    case VK_MENU: return wxGetKeyState(WXK_ALT);
    case VK_ESCAPE: return wxGetKeyState(WXK_ESCAPE);
    case VK_RETURN: return wxGetKeyState(WXK_RETURN);
    case VK_TAB: return wxGetKeyState(WXK_TAB);
    case VK_SPACE: return wxGetKeyState(WXK_SPACE);
    case VK_F4: return wxGetKeyState(WXK_F4);
    default:
      if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return wxGetKeyState(static_cast<wxKeyCode>(vk));
      return false;
  }
}

void WxBackend::CursorChanged(HCURSOR cursor) {
  wxSetCursor(cursor && cursor->id == IDC_WAIT ? *wxHOURGLASS_CURSOR : wxNullCursor);
}

CSize WxBackend::DialogBaseUnits(const DialogTemplate& t) { return impl_->BaseUnits(t); }

CSize WxBackend::ScreenSize() {
  const wxSize size = wxGetDisplaySize();
  return CSize{size.GetWidth(), size.GetHeight()};
}

std::optional<CSize> WxBackend::BitmapSize(int resourceId) {
  const wxBitmap& b = impl_->Bitmap(resourceId);
  if (!b.IsOk()) return std::nullopt;
  return CSize{b.GetWidth(), b.GetHeight()};
}

// Input that arrives meanwhile stays queued in the toolkit and reaches the windows after the wait.
void WxBackend::Repaint() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop || impl_->insideNative) return;
  impl_->insideNative = true;
  loop->YieldFor(wxEVT_CATEGORY_UI);
  impl_->insideNative = false;
  if (impl_->hooks) impl_->hooks->Repainted();
}

std::unique_ptr<PaintSurface> WxBackend::BeginPaint(HWND h) {
  Impl::Native* n = impl_->Find(h);
  if (!n || n->kind != WindowKind::kPopup) return nullptr;  // dialogs are painted by their native controls
  auto* popup = static_cast<PopupWindow*>(n->window);
  if (popup->GetClientSize().x <= 0 || popup->GetClientSize().y <= 0) return nullptr;
  return std::make_unique<MemorySurface>(*impl_, popup);
}

}  // namespace ui::wx
