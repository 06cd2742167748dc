// The driver's hooks into the backend and what it reads back from the native windows.
#include "testing/wx/wx_driver.h"

#include <wx/artprov.h>
#include <wx/statbmp.h>

#include <algorithm>
#include <cstring>

#include "ui/wx/wx_impl.h"

namespace ui::wx {

// Connects the driver to the backend as its test hooks and reads native widgets back into plain
// structs. Each reader asks WxInternals for the native window, then uses dynamic_cast to find
// which fields apply to it; the rest keep their defaults. The box methods work on the message box
// that is open at the moment of the call, so they belong in an answerer or a script step. The
// backend must outlive the driver, whose destructor still calls it.
WxDriver::WxDriver(WxBackend& backend) : backend_(backend) { backend_.SetTestHooks(this); }

WxDriver::~WxDriver() {
  // The hooks are removed first, so the backend holds no pointer to a driver whose members are
  // being destroyed.
  backend_.SetTestHooks(nullptr);
  if (stepTimer_) stepTimer_->Stop();
}

void WxDriver::SetAbort(bool abort) {
  // The flag is set before the wake, so a loop that the wake sets going reads the new value.
  abort_ = abort;
  backend_.Wake();
}

void WxDriver::OverrideKey(int virtualKey, std::optional<bool> down) {
  if (down)
    keyOverrides_[virtualKey] = *down;
  else
    keyOverrides_.erase(virtualKey);
}

std::optional<bool> WxDriver::KeyOverride(int virtualKey) const {
  // An override of false is a real answer, key released; only a key without an entry gives nullopt
  // and leaves the decision to the keyboard.
  if (auto it = keyOverrides_.find(virtualKey); it != keyOverrides_.end()) return it->second;
  return std::nullopt;
}

std::optional<WxDriver::NativeView> WxDriver::Inspect(HWND hwnd) const {
  wxWindow* w = WxInternals::NativeWindow(backend_, hwnd);
  if (!w) return std::nullopt;
  NativeView v;
  v.shown = w->IsShown();
  v.enabled = w->IsEnabled();
  const wxRect r = w->IsTopLevel() ? w->GetScreenRect() : w->GetRect();
  // wxRect's right and bottom are the last pixels inside, while CRect's lie just outside. For x 10
  // and width 100, GetRight is 109, so right becomes 110 and Width() gives 100 again.
  v.rect = CRect{r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) {
    v.text = FromWx(top->GetTitle());
    v.hasIcon = !top->GetIcons().IsEmpty();
  } else if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) {
    // The contents of an edit box are its value, not its label, so it is handled before the
    // general case.
    v.text = FromWx(edit->GetValue());
  } else {
    v.text = FromWx(w->GetLabel());
  }
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) v.checked = c->GetValue();
  if (auto* rb = dynamic_cast<wxRadioButton*>(w)) v.checked = rb->GetValue();
  if (auto* bar = dynamic_cast<ProgressBar*>(w)) {
    v.value = bar->Value();
    v.range = bar->Range();
  }
  if (auto* choice = dynamic_cast<wxChoice*>(w)) {
    v.selection = choice->GetSelection();
    for (const wxString& item : choice->GetStrings()) v.items.push_back(FromWx(item));
  }
  return v;
}

namespace {
bool SamePicture(const wxBitmap& a, const wxBitmap& b) {
  // Equal sizes are required before the comparison below, which reads both buffers over the length
  // worked out from the first.
  if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return false;
  const wxImage x = a.ConvertToImage();
  const wxImage y = b.ConvertToImage();
  const std::size_t bytes = static_cast<std::size_t>(x.GetWidth()) * static_cast<std::size_t>(x.GetHeight());
  // wxImage keeps three colour bytes for each pixel and alpha in a separate plane of one byte
  // each: a 16x16 picture compares 768 bytes, then 256 if both have alpha. Alpha in only one of
  // them counts as different.
  if (std::memcmp(x.GetData(), y.GetData(), bytes * 3) != 0) return false;
  return x.HasAlpha() == y.HasAlpha() && (!x.HasAlpha() || std::memcmp(x.GetAlpha(), y.GetAlpha(), bytes) == 0);
}

// Which of the message-box icons of the theme this picture is; empty when it is none of them.
std::string ArtShown(wxStaticBitmap* shown, wxWindow* box) {
  // The theme's art is asked for in the size that suits this box, since SamePicture rejects
  // pictures of different sizes.
  for (const char* art : {wxART_ERROR, wxART_QUESTION, wxART_WARNING, wxART_INFORMATION})
    if (SamePicture(shown->GetBitmap(), wxArtProvider::GetBitmapBundle(art, wxART_MESSAGE_BOX).GetBitmapFor(box)))
      return art;
  return "unknown picture";
}
}  // namespace

std::optional<WxDriver::BoxView> WxDriver::InspectOpenBox() const {
  wxDialog* box = WxInternals::OpenMessageBox(backend_);
  if (!box) return std::nullopt;
  BoxView v;
  v.caption = FromWx(box->GetTitle());
  v.size = CSize{box->GetSize().x, box->GetSize().y};
  std::vector<wxButton*> buttons;
  for (wxWindow* child : box->GetChildren()) {
    if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(child)) v.icon = ArtShown(bitmap, box);
    if (auto* label = dynamic_cast<wxStaticText*>(child)) v.text = FromWx(label->GetLabelText());
    if (auto* button = dynamic_cast<wxButton*>(child); button && button->IsShown()) buttons.push_back(button);
  }
  // The order of the children need not be their order on screen, so the buttons are sorted by x
  // position to give the labels from left to right.
  std::sort(buttons.begin(), buttons.end(), [](wxButton* a, wxButton* b) { return a->GetPosition().x < b->GetPosition().x; });
  for (wxButton* b : buttons) v.buttons.push_back(FromWx(b->GetLabel()));
  if (auto* def = dynamic_cast<wxButton*>(box->GetDefaultItem())) v.defaultButton = FromWx(def->GetLabel());
  return v;
}

bool WxDriver::BoxKey(int virtualKey) {
  wxDialog* box = WxInternals::OpenMessageBox(backend_);
  if (!box) return false;
  wxKeyEvent e(wxEVT_CHAR_HOOK);
  // Only Escape and Return are translated; other codes go through unchanged. The event is handed
  // directly to the box, so it needs no keyboard focus.
  e.m_keyCode = virtualKey == VK_ESCAPE ? WXK_ESCAPE : virtualKey == VK_RETURN ? WXK_RETURN : virtualKey;
  e.SetEventObject(box);
  box->ProcessWindowEvent(e);
  return true;
}

bool WxDriver::BoxCloseBox() {
  wxDialog* box = WxInternals::OpenMessageBox(backend_);
  // False means either that no box is open or that the box did not accept the close event.
  return box && box->Close();
}

HWND WxDriver::FindDialog(int templateId) const {
  for (HWND dialog : WxInternals::Dialogs(backend_)) {
    // A dialog without state is skipped, and when several share a template the first in the
    // backend's list is returned.
    auto s = GetWindowState(dialog);
    if (s && s->id == templateId) return dialog;
  }
  return {};
}

void WxDriver::ProcessNativeEvents() { WxInternals::ProcessNativeEvents(backend_); }

}  // namespace ui::wx
