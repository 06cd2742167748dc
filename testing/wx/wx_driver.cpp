// The driver's hooks into the backend and what it reads back from the native windows.
#include "testing/wx/wx_driver.h"

#include <wx/gauge.h>

#include "ui/wx/wx_impl.h"

namespace ui::wx {

WxDriver::WxDriver(WxBackend& backend) : backend_(backend) { backend_.SetTestHooks(this); }

WxDriver::~WxDriver() {
  backend_.SetTestHooks(nullptr);
  if (stepTimer_) stepTimer_->Stop();
}

void WxDriver::SetAbort(bool abort) {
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
  v.rect = CRect{r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) {
    v.text = FromWx(top->GetTitle());
    v.hasIcon = !top->GetIcons().IsEmpty();
  } else if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) {
    v.text = FromWx(edit->GetValue());
  } else {
    v.text = FromWx(w->GetLabel());
  }
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) v.checked = c->GetValue();
  if (auto* rb = dynamic_cast<wxRadioButton*>(w)) v.checked = rb->GetValue();
  if (auto* g = dynamic_cast<wxGauge*>(w)) {
    v.value = g->GetValue();
    v.range = g->GetRange();
  }
  if (auto* choice = dynamic_cast<wxChoice*>(w)) {
    v.selection = choice->GetSelection();
    for (const wxString& item : choice->GetStrings()) v.items.push_back(FromWx(item));
  }
  return v;
}

HWND WxDriver::FindDialog(int templateId) const {
  for (HWND dialog : WxInternals::Dialogs(backend_)) {
    auto s = GetWindowState(dialog);
    if (s && s->id == templateId) return dialog;
  }
  return {};
}

void WxDriver::ProcessNativeEvents() { WxInternals::ProcessNativeEvents(backend_); }

}  // namespace ui::wx
