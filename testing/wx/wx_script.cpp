// Scripts and native input for tests and screenshots: the steps run from a native timer, and input is
// given as the native events that the toolkit would deliver for a user's action.
#include "testing/wx/wx_driver.h"

#include <memory>

#include "ui/wx/wx_impl.h"

namespace ui::wx {
namespace {
// Runs queued steps from a wxTimer and turns test input into toolkit events. Then, WaitUntil and
// Pause append to steps_ and keep the timer going; each tick calls RunSteps, which works from the
// front and stops the timer once the queue is empty. The Native methods find the widget, set its
// state where the toolkit would have done so, and process the event before they return. They need
// a running event loop only if called from steps.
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
}  // namespace

void WxDriver::RunSteps() {
  // An action may handle native events itself, and a timer tick among them comes back here. It
  // returns at once, so steps never overlap.
  if (runningStep_) return;
  runningStep_ = true;
  while (!steps_.empty()) {
    Step& step = steps_.front();
    if (step.action) {
      // step refers into the queue, so the action is moved out before pop_front destroys it.
      auto action = std::move(step.action);
      steps_.pop_front();
      action();
      break;  // one action per tick: its messages are handled before the next step
    }
    if (step.condition()) {
      steps_.pop_front();
      // The next wait must measure from its own start. The loop then goes straight on, so several
      // conditions that already hold pass in one tick.
      waitingSince_.reset();
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    // The time runs from the first failed check, not from queueing: a 60 s wait first tried 10 s
    // into a script times out after 70 s.
    if (!waitingSince_) waitingSince_ = now;
    if (now - *waitingSince_ > step.timeout) {
      // The message is built before clear(), which destroys the step it reads from.
      const std::string what = "timed out waiting for " + step.what;
      steps_.clear();
      waitingSince_.reset();
      // The flag stays set after the script has ended, until SetAbort(false).
      abort_ = true;
      if (onFailure_) onFailure_(what);
    }
    break;
  }
  if (steps_.empty() && stepTimer_) stepTimer_->Stop();
  runningStep_ = false;
}

WxDriver& WxDriver::Then(std::function<void()> action) {
  steps_.push_back(Step{std::move(action), {}, {}, "action"});
  if (!stepTimer_) {
    stepTimer_ = std::make_unique<wxTimer>();
    stepTimer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RunSteps(); });
  }
  if (!stepTimer_->IsRunning()) stepTimer_->Start(kStepPeriodMs);
  return *this;
}

WxDriver& WxDriver::WaitUntil(std::function<bool()> condition, std::chrono::milliseconds timeout, std::string what) {
  // Then is used to queue a placeholder and start the timer, and the placeholder is replaced at
  // once. RunSteps comes from the timer, so it cannot see the empty step in between.
  Then({});
  steps_.back() = Step{{}, std::move(condition), timeout, std::move(what)};
  return *this;
}

WxDriver& WxDriver::Pause(std::chrono::milliseconds length, std::string what) {
  // Both steps share this time point. It is filled when the first step runs, so earlier steps do
  // not use up the pause. With 200 ms, the wait is checked about every 50 ms and passes at the
  // first check at or after 200; the extra 5 s keep a slow loop from counting as a timeout.
  auto since = std::make_shared<std::chrono::steady_clock::time_point>();
  return Then([since] { *since = std::chrono::steady_clock::now(); })
      .WaitUntil([since, length] { return std::chrono::steady_clock::now() - *since >= length; },
                 length + std::chrono::seconds(5), std::move(what));
}

bool WxDriver::NativeClick(HWND dialog, int id) {
  wxWindow* w = WxInternals::NativeWindow(backend_, GetDlgItem(dialog, id));
  if (!w || !w->IsEnabled() || !w->IsShown()) return false;
  wxEventType type = wxEVT_BUTTON;
  if (auto* check = dynamic_cast<wxCheckBox*>(w)) {
    // SetValue changes the box without sending an event, so the new value is set first and
    // handlers of the event below read it.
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

bool WxDriver::NativeSelect(HWND dialog, int id, int index) {
  auto* choice = dynamic_cast<wxChoice*>(WxInternals::NativeWindow(backend_, GetDlgItem(dialog, id)));
  // Valid indexes run from 0 to GetCount() - 1; anything else is refused before the selection or a
  // handler is touched.
  if (!choice || !choice->IsEnabled() || index < 0 || index >= static_cast<int>(choice->GetCount())) return false;
  choice->SetSelection(index);
  wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
  e.SetEventObject(choice);
  e.SetInt(index);
  choice->ProcessWindowEvent(e);
  return true;
}

bool WxDriver::NativeKey(HWND dialog, int virtualKey, bool alt) {
  wxWindow* w = WxInternals::NativeWindow(backend_, dialog);
  if (!w || !w->IsEnabled()) return false;
  wxKeyEvent e(wxEVT_CHAR_HOOK);
  e.m_keyCode = WxKeyOf(virtualKey);
  e.m_altDown = alt;
  // The key goes to the dialog's own window as a char hook event, whichever control has the focus.
  e.SetEventObject(w);
  w->ProcessWindowEvent(e);
  return true;
}

bool WxDriver::NativeClose(HWND window) {
  wxWindow* w = WxInternals::NativeWindow(backend_, window);
  if (!w) return false;
  // The true below means that the close was requested; a handler may still refuse it and keep the
  // window open.
  w->Close();
  return true;
}

bool WxDriver::NativeRightUp(HWND dialog, CPoint client) {
  wxWindow* w = WxInternals::NativeWindow(backend_, dialog);
  if (!w) return false;
  wxMouseEvent e(wxEVT_RIGHT_UP);
  // The position is in client pixels of the dialog, which is also the window that receives the
  // event.
  e.SetPosition(wxPoint(client.x, client.y));
  e.SetEventObject(w);
  w->ProcessWindowEvent(e);
  return true;
}

}  // namespace ui::wx
