// Scripts and native input for tests and screenshots: the steps run from a native timer, and input is
// given as the native events that the toolkit would deliver for a user's action.
#include "ui/wx/wx_impl.h"

namespace ui::wx {
namespace {
constexpr int kStepPeriodMs = 50;

int WxKeyOf(int vk) {
  switch (vk) {
    case VK_ESCAPE: return WXK_ESCAPE;
    case VK_RETURN: return WXK_RETURN;
    case VK_TAB: return WXK_TAB;
    case VK_SPACE: return WXK_SPACE;
    case VK_F4: return WXK_F4;
    case VK_MENU: return WXK_ALT;
    default: return vk;  // letters and digits
  }
}

wxWindow* Control(WxBackend& b, HWND dialog, int id) { return b.NativeWindow(GetDlgItem(dialog, id)); }
}  // namespace

void WxBackend::Impl::RunSteps() {
  // An action may run a modal loop that keeps the timer ticking; those nested ticks return here,
  // so the next step waits until the action has returned.
  if (runningStep) return;
  runningStep = true;
  while (!steps.empty()) {
    Step& step = steps.front();
    if (step.action) {
      // Moved out and popped before the call, because the action may itself queue steps and `step`
      // no longer refers to anything after the pop.
      auto action = std::move(step.action);
      steps.pop_front();
      action();
      break;  // one action per tick: its messages are handled before the next step
    }
    // A condition already met costs no tick: the loop goes straight on to the following step.
    if (step.condition()) {
      steps.pop_front();
      waitingSince.reset();
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    // The timeout counts from the first failed check at the head of the queue, not from the call
    // to WaitUntil, so slow earlier steps do not use it up.
    if (!waitingSince) waitingSince = now;
    if (now - *waitingSince > step.timeout) {
      // Copied before the clear, which destroys the step that holds the text.
      const std::string what = "timed out waiting for " + step.what;
      steps.clear();
      waitingSince.reset();
      abort = true;
      if (onFailure) onFailure(what);
    }
    break;
  }
  if (steps.empty() && stepTimer) stepTimer->Stop();
  runningStep = false;
}

WxBackend& WxBackend::Then(std::function<void()> action) {
  impl_->steps.push_back(Impl::Step{std::move(action), {}, {}, "action"});
  if (!impl_->stepTimer) {
    impl_->stepTimer = std::make_unique<wxTimer>();
    impl_->stepTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { impl_->RunSteps(); });
  }
  if (!impl_->stepTimer->IsRunning()) impl_->stepTimer->Start(kStepPeriodMs);
  return *this;
}

WxBackend& WxBackend::WaitUntil(std::function<bool()> condition, std::chrono::milliseconds timeout, std::string what) {
  // Queues a placeholder so that Then creates or restarts the timer; it is replaced before a tick
  // can see it. The empty action is what makes RunSteps test the condition instead.
  Then({});
  impl_->steps.back() = Impl::Step{{}, std::move(condition), timeout, std::move(what)};
  return *this;
}

std::size_t WxBackend::PendingSteps() const { return impl_->steps.size(); }

void WxBackend::SetFailureHandler(std::function<void(const std::string&)> handler) {
  impl_->onFailure = std::move(handler);
}

bool WxBackend::NativeClick(HWND dialog, int id) {
  wxWindow* w = Control(*this, dialog, id);
  if (!w || !w->IsEnabled() || !w->IsShown()) return false;
  wxEventType type = wxEVT_BUTTON;
  if (auto* check = dynamic_cast<wxCheckBox*>(w)) {
    // SetValue raises no event, so the state is changed first and the command event sent by hand,
    // as after a real click.
    check->SetValue(!check->GetValue());
    type = wxEVT_CHECKBOX;
  } else if (auto* radio = dynamic_cast<wxRadioButton*>(w)) {
    radio->SetValue(true);
    type = wxEVT_RADIOBUTTON;
  } else if (!dynamic_cast<wxButton*>(w)) {
    return false;
  }
  wxCommandEvent e(type, w->GetId());
  e.SetEventObject(w);
  w->ProcessWindowEvent(e);
  return true;
}

bool WxBackend::NativeSelect(HWND dialog, int id, int index) {
  auto* choice = dynamic_cast<wxChoice*>(Control(*this, dialog, id));
  if (!choice || !choice->IsEnabled() || index < 0 || index >= static_cast<int>(choice->GetCount())) return false;
  choice->SetSelection(index);
  wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
  e.SetEventObject(choice);
  // The choice's handler reads the index from the event through GetSelection, not from the
  // control.
  e.SetInt(index);
  choice->ProcessWindowEvent(e);
  return true;
}

bool WxBackend::NativeKey(HWND dialog, int virtualKey, bool alt) {
  wxWindow* w = NativeWindow(dialog);
  if (!w || !w->IsEnabled()) return false;
  wxKeyEvent e(wxEVT_CHAR_HOOK);
  e.m_keyCode = WxKeyOf(virtualKey);
  e.m_altDown = alt;
  e.SetEventObject(w);
  w->ProcessWindowEvent(e);
  // True means that the event was delivered, not that a handler used the key.
  return true;
}

bool WxBackend::NativeClose(HWND window) {
  wxWindow* w = NativeWindow(window);
  if (!w) return false;
  // For a dialog, the close handler vetoes this and calls PressCloseBox, so the window is not
  // destroyed here.
  w->Close();
  return true;
}

bool WxBackend::NativeRightUp(HWND dialog, CPoint client) {
  wxWindow* w = NativeWindow(dialog);
  if (!w) return false;
  wxMouseEvent e(wxEVT_RIGHT_UP);
  e.SetPosition(wxPoint(client.x, client.y));
  // With the dialog as event object, its handler takes the point as client pixels and skips the
  // conversion through the screen.
  e.SetEventObject(w);
  w->ProcessWindowEvent(e);
  return true;
}

}  // namespace ui::wx
