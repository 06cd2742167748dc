// The test backend: a log of everything shown, answers from queues, input from a script.
#include "testing/ui/scripted_backend.h"

#include <algorithm>
#include <sstream>

#include "ui/detail/core.h"
#include "ui/dialog.h"
#include "ui/dynamic.h"
#include "ui/input.h"
#include "ui/message_box.h"

namespace ui {
namespace {
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// The low four bits of type choose the buttons and the next four the icon, so MB_OKCANCEL |
// MB_ICONWARNING (0x31) gives "OKCANCEL,WARNING". Any button set other than MB_OKCANCEL reads as
// "OK", and an unlisted icon adds nothing.
std::string BoxKind(UINT type) {
  std::string s = (type & 0x0Fu) == MB_OKCANCEL ? "OKCANCEL" : "OK";
  switch (type & 0xF0u) {
    case MB_ICONSTOP: return s + ",STOP";
    case MB_ICONQUESTION: return s + ",QUESTION";
    case MB_ICONWARNING: return s + ",WARNING";
    case MB_ICONINFORMATION: return s + ",INFORMATION";
    default: return s;
  }
}

std::string KindName(WindowKind k) {
  switch (k) {
    case WindowKind::kPopup: return "popup";
    case WindowKind::kDialog: return "dialog";
    case WindowKind::kPushButton: return "button";
    case WindowKind::kCheckBox: return "checkbox";
    case WindowKind::kRadioButton: return "radio";
    case WindowKind::kGroupBox: return "group";
    case WindowKind::kLabel: return "label";
    case WindowKind::kEdit: return "edit";
    case WindowKind::kComboBox: return "combo";
    case WindowKind::kProgressBar: return "progress";
  }
  return "?";
}

std::string FontName(const std::optional<FontSpec>& f) {
  if (!f) return "default";
  // Weights from FW_BOLD (700) up all read "bold" and exactly 400 reads "normal"; anything else
  // keeps its number, so 600 is logged as "600".
  const std::string weight = f->weight >= FW_BOLD ? "bold" : f->weight == FW_NORMAL ? "normal" : std::to_string(f->weight);
  return f->face + " " + std::to_string(f->height) + " " + weight;
}

// A COLORREF holds red in its lowest byte, so the channels are taken out one by one to print in
// RRGGBB order: 0x000000FF, pure red, becomes "#FF0000".
std::string ColorName(std::optional<COLORREF> c) {
  if (!c) return "none";
  static const char* digits = "0123456789ABCDEF";
  std::string out = "#";
  for (const std::uint8_t v : {GetRValue(*c), GetGValue(*c), GetBValue(*c)}) {
    out += digits[v >> 4];
    out += digits[v & 0xF];
  }
  return out;
}

std::string AlignName(TextAlign a) {
  return a == TextAlign::kLeft ? "left" : a == TextAlign::kCenter ? "center" : "right";
}

// Draws nothing: each call becomes one "paint" line. It keeps a reference to the backend's log, so
// a surface must not outlive the backend that made it.
class LoggingSurface : public PaintSurface {
 public:
  LoggingSurface(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void DrawBitmap(int id, int x, int y) override {
    log_.push_back("paint " + name_ + " bitmap " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void DrawIcon(HICON icon, int x, int y) override {
    log_.push_back("paint " + name_ + " icon " + std::to_string(icon ? icon->resourceId : 0) + " " +
                   std::to_string(x) + "," + std::to_string(y));
  }
  void DrawText(const std::string& text, const FontSpec& f, int x, int y, TextAlign align) override {
    log_.push_back("paint " + name_ + " text " + Quote(text) + " " + f.face + "/" + std::to_string(f.height) + "/" +
                   std::to_string(f.weight) + " " + AlignName(align) + " " + std::to_string(x) + "," + std::to_string(y));
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};
}  // namespace

// The name used for a window throughout the log: "dlg" plus the id for a dialog, "popup" without
// an id, the bare id for any control. A handle without window state gives "?", so this has to run
// while the state still exists.
std::string ScriptedBackend::NameOf(HWND hwnd) {
  auto s = GetWindowState(hwnd);
  if (!s) return "?";
  if (s->kind == WindowKind::kDialog) return "dlg" + std::to_string(s->id);
  if (s->kind == WindowKind::kPopup) return "popup";
  return std::to_string(s->id);
}

// The empty predicate makes MessageBox return this answer at once, without waiting.
void ScriptedBackend::AnswerBox(int answer) { boxAnswers_.push_back(BoxAnswer{answer, nullptr, {}}); }
// ready is not looked at here but when the box comes up, and timeout counts from that moment too.
void ScriptedBackend::AnswerBoxWhen(std::function<bool()> ready, int answer, std::chrono::milliseconds timeout) {
  boxAnswers_.push_back(BoxAnswer{answer, std::move(ready), timeout});
}
void ScriptedBackend::AnswerFile(std::optional<std::string> path) { fileAnswers_.push_back(std::move(path)); }

// Queues a step without running it. The text in what serves only to name the step if run returns
// false, which fails the script.
ScriptedBackend& ScriptedBackend::Add(std::string what, std::function<bool()> run) {
  actions_.push_back(Action{std::move(what), std::move(run)});
  return *this;
}

ScriptedBackend& ScriptedBackend::Click(int id) {
  // ActiveDialog() is called when the step runs, not when it is queued, so a script can name
  // controls of dialogs that do not exist yet.
  return Add("click " + std::to_string(id), [this, id] { return ClickButton(ActiveDialog(), id); });
}
ScriptedBackend& ScriptedBackend::Select(int comboId, int index) {
  return Add("select " + std::to_string(comboId) + " " + std::to_string(index),
             [this, comboId, index] { return SelectComboItem(ActiveDialog(), comboId, index); });
}
ScriptedBackend& ScriptedBackend::Key(int vk) {
  return Add("key " + std::to_string(vk), [this, vk] { return PressKey(ActiveDialog(), vk); });
}
ScriptedBackend& ScriptedBackend::SysKey(int vk) {
  return Add("syskey " + std::to_string(vk), [this, vk] { return PressSysKey(ActiveDialog(), vk); });
}
ScriptedBackend& ScriptedBackend::RButtonUp(int x, int y) {
  return Add("rbuttonup " + std::to_string(x) + "," + std::to_string(y),
             [this, x, y] { return RightButtonUp(ActiveDialog(), CPoint{x, y}); });
}
ScriptedBackend& ScriptedBackend::CloseBox() {
  // A grayed close box does nothing; that is not a failure of the script.
  return Add("closebox", [this] {
    PressCloseBox(ActiveDialog());
    return IsWindow(ActiveDialog());
  });
}
ScriptedBackend& ScriptedBackend::Focus(int id) {
  return Add("focus " + std::to_string(id), [this, id] {
    const HWND c = GetDlgItem(ActiveDialog(), id);
    if (c) SetFocus(c);
    // A missing control fails the script instead of leaving the focus silently where it was.
    return static_cast<bool>(c);
  });
}
ScriptedBackend& ScriptedBackend::HoldKey(int vk, bool down) {
  return Add("holdkey", [this, vk, down] {
    SetKeyDown(vk, down);
    return true;
  });
}
ScriptedBackend& ScriptedBackend::Resize(int w, int h) {
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  return Add("resize " + size, [this, w, h, size] {
    const HWND dlg = ActiveDialog();
    if (!dlg) return false;
    // Logged before the notification, so the "size" line stands ahead of whatever changes the
    // resize causes.
    log_.push_back("size " + NameOf(dlg) + " " + size);
    NotifyResized(dlg, CSize{w, h});
    return true;
  });
}
ScriptedBackend& ScriptedBackend::Scroll(int position) {
  return Add("scroll " + std::to_string(position), [this, position] {
    const HWND dlg = ActiveDialog();
    if (!dlg) return false;
    NotifyScrolled(dlg, position);
    return true;
  });
}
ScriptedBackend& ScriptedBackend::Type(const std::string& text) {
  return Add("type " + Quote(text), [this, text] {
    // The dialog is looked up again for every character, and the first refused one ends the step
    // as failed. The cast keeps bytes from 0x80 up positive: where char is signed, 0xE9 would
    // otherwise arrive as -23 instead of 233.
    for (const char c : text)
      if (!TypeChar(ActiveDialog(), static_cast<unsigned char>(c))) return false;
    return true;
  });
}
ScriptedBackend& ScriptedBackend::EditText(int id, const std::string& text) {
  return Add("edittext " + std::to_string(id) + " " + Quote(text),
             [this, id, text] { return EditTextChanged(GetDlgItem(ActiveDialog(), id), text); });
}
ScriptedBackend& ScriptedBackend::Call(std::function<void()> fn) {
  return Add("call", [fn = std::move(fn)] {
    fn();
    return true;
  });
}
ScriptedBackend& ScriptedBackend::WaitUntil(std::function<bool()> pred, std::chrono::milliseconds timeout) {
  return Add("wait", [pred = std::move(pred), timeout] {
    // The time starts when the step runs, not when it was queued. Because pred is tested before
    // the deadline, a condition that already holds passes even with a zero timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // Looks again now and then: pred may turn true without any message for this thread.
      if (detail::WaitMessageUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(50))) PumpPending();
    }
    return true;
  });
}

// Returns false only when the queue was empty; a step that ran and failed still counts as run, and
// the failure is kept by Fail.
bool ScriptedBackend::RunNextAction() {
  if (actions_.empty()) return false;
  // The step leaves the queue before it runs: it may open a modal loop that comes back here
  // through Idle, which must find the following step and not this one again. The local copy also
  // keeps a.what valid when Fail clears the queue.
  Action a = std::move(actions_.front());
  actions_.pop_front();
  if (!a.run()) Fail("script action failed: " + a.what);
  return true;
}

void ScriptedBackend::RunScript() {
  // Handles what is already waiting before the first step, then again after each one, so every
  // step sees the effects of the one before.
  PumpPending();
  while (RunNextAction()) PumpPending();
}

void ScriptedBackend::SetKeyDown(int vk, bool down) {
  if (down) keysDown_.insert(vk);
  else keysDown_.erase(vk);
}

void ScriptedBackend::SetBitmap(int resourceId, std::optional<CSize> size) { bitmaps_[resourceId] = size; }

HWND ScriptedBackend::ActiveDialog() const {
  // Newest first, so with nested dialogs the script acts on the innermost. Handles that are no
  // longer windows are skipped, and an empty handle comes back when none is left.
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
    if (IsWindow(*it)) return *it;
  return {};
}

std::vector<std::string> ScriptedBackend::LogStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& l : log_)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

bool ScriptedBackend::Logged(const std::string& line) const {
  return std::find(log_.begin(), log_.end(), line) != log_.end();
}

std::string ScriptedBackend::LogText() const {
  std::ostringstream os;
  for (const auto& l : log_) os << l << "\n";
  return os.str();
}

void ScriptedBackend::Fail(const std::string& what) {
  // The failure is recorded and the queue emptied before the callback runs, so the callback sees
  // the final state. With no steps left, the next Idle returns kAbort.
  failures_.push_back(what);
  log_.push_back("FAILURE " + what);
  actions_.clear();  // the rest of the script no longer means anything
  if (onFailure_) onFailure_(what);
}

// Counts a notification from a wrong thread and tells the caller to drop it, so those callers
// leave the log and the dialog list untouched.
bool ScriptedBackend::OnUiThread() {
  if (detail::IsUiThread()) return true;
  ++offUiThreadCalls_;
  return false;
}

void ScriptedBackend::WindowCreated(HWND h) {
  if (!OnUiThread()) return;
  auto s = GetWindowState(h);
  if (s && s->kind == WindowKind::kDialog) dialogs_.push_back(h);
  log_.push_back("create " + NameOf(h));
}

void ScriptedBackend::WindowDestroyed(HWND h) {
  if (!OnUiThread()) return;
  auto s = GetWindowState(h);
  if (s && (s->kind == WindowKind::kDialog || s->kind == WindowKind::kPopup)) {
    log_.push_back("destroy " + NameOf(h));
    // Remembered so that controls reported after their parent add no lines of their own: a
    // destroyed dialog gives one "destroy" line, while a control taken out of a living dialog
    // gives "removed".
    destroyedTopLevel_.insert(h.value);
  } else if (s && !destroyedTopLevel_.count(s->parent.value)) {
    log_.push_back("removed " + NameOf(h));
  }
  std::erase(dialogs_, h);
}

void ScriptedBackend::WindowChanged(HWND h, Change change) {
  if (!OnUiThread()) return;
  auto s = GetWindowState(h);
  if (!s) return;
  const std::string n = NameOf(h);
  switch (change) {
    case Change::kText: log_.push_back("text " + n + " " + Quote(s->text)); break;
    case Change::kEnabled: log_.push_back("enable " + n + " " + (s->enabled ? "1" : "0")); break;
    case Change::kVisible: log_.push_back("show " + n + " " + (s->visible ? "1" : "0")); break;
    case Change::kItems: {
      std::string items;
      // Each item shows its text and data, for example ["A"=0,"B"=1].
      for (const auto& i : s->items) items += (items.empty() ? "" : ",") + Quote(i.text) + "=" + std::to_string(i.data);
      log_.push_back("items " + n + " [" + items + "]");
      break;
    }
    case Change::kSelection: log_.push_back("sel " + n + " " + std::to_string(s->curSel)); break;
    case Change::kRange:
      log_.push_back("range " + n + " " + std::to_string(s->rangeMin) + ".." + std::to_string(s->rangeMax));
      break;
    case Change::kPos: log_.push_back("pos " + n + " " + std::to_string(s->pos)); break;
    case Change::kCheck: log_.push_back("check " + n + " " + std::to_string(s->check)); break;
    case Change::kIcon: {
      // The big icon wins when both are set; the small one is logged only without it, and 0 stands
      // for neither.
      HICON icon = s->bigIcon ? s->bigIcon : s->smallIcon;
      log_.push_back("icon " + n + " " + std::to_string(icon ? icon->resourceId : 0));
      break;
    }
    case Change::kCloseItem: log_.push_back("closeitem " + n + " " + (s->closeItemEnabled ? "1" : "0")); break;
    // Names the window that has the focus, not h, which merely holds the record of it.
    case Change::kFocus: log_.push_back("focus " + NameOf(s->focus)); break;
    case Change::kRect:
      log_.push_back("rect " + n + " " + std::to_string(s->rect.left) + "," + std::to_string(s->rect.top) + " " +
                     std::to_string(s->rect.Width()) + "x" + std::to_string(s->rect.Height()));
      break;
    case Change::kMinimized: log_.push_back("minimized " + n + " " + (s->minimized ? "1" : "0")); break;
    case Change::kChildren: {
      // Only the last child is logged, so several children added under one notification would show
      // as one line.
      const std::vector<HWND> children = GetChildWindows(h);
      if (children.empty()) break;
      auto c = GetWindowState(children.back());
      if (c) log_.push_back("created " + NameOf(c->hwnd) + " " + KindName(c->kind) + " " + Quote(c->text));
      break;
    }
    case Change::kFont: log_.push_back("font " + n + " " + FontName(s->font)); break;
    case Change::kColors:
      log_.push_back("colors " + n + " text=" + ColorName(s->textColor) + " back=" + ColorName(s->backColor));
      break;
    case Change::kAccessibleName: log_.push_back("name " + n + " " + s->accessibleName); break;
    case Change::kScroll:
      log_.push_back("scroll " + n + " " + std::to_string(s->scrollPos) + "/" + std::to_string(s->scrollRange) +
                     " page " + std::to_string(s->scrollPage));
      break;
  }
}

void ScriptedBackend::ModalBegin(HWND h) { log_.push_back("modal " + NameOf(h)); }
void ScriptedBackend::ModalEnd(HWND h, INT_PTR result) {
  log_.push_back("endmodal " + NameOf(h) + " " + std::to_string(result));
}

IdleAction ScriptedBackend::Idle(HWND) {
  // One step per call. An empty queue aborts, so a modal loop does not wait for input that will
  // never come.
  if (RunNextAction()) return IdleAction::kActed;
  log_.push_back("script exhausted");
  return IdleAction::kAbort;
}

int ScriptedBackend::MessageBox(HWND, const std::string& text, const std::string& caption, UINT type) {
  const std::string box = "box " + caption + ": " + text + " [" + BoxKind(type) + "]";
  // A box the script did not foresee is cancelled and fails the script; its own line goes in ahead
  // of the FAILURE line.
  if (boxAnswers_.empty()) {
    log_.push_back(box + " -> CANCEL");
    Fail("UNSCRIPTED " + box);
    return IDCANCEL;
  }
  const BoxAnswer next = boxAnswers_.front();
  // Taken off before the wait, so a box that comes up meanwhile gets the next answer and not this
  // one.
  boxAnswers_.pop_front();
  if (next.ready && !WaitHandlingSends(next.ready, std::chrono::steady_clock::now() + next.timeout)) {
    log_.push_back(box + " -> CANCEL");
    Fail("box never ready to be answered: " + box);
    return IDCANCEL;
  }
  // Every answer other than IDOK is logged as CANCEL, though the caller receives the real value.
  log_.push_back(box + (next.answer == IDOK ? " -> OK" : " -> CANCEL"));
  return next.answer;
}

std::optional<std::string> ScriptedBackend::FileOpenDialog(const FileDialogRequest& request) {
  const std::string line = "file " + Quote(request.filter);
  if (fileAnswers_.empty()) {
    log_.push_back(line + " -> cancelled");
    Fail("UNSCRIPTED " + line);
    return std::nullopt;
  }
  // An empty optional here is a scripted cancel and no failure, unlike the empty queue above,
  // although both return nullopt.
  auto answer = fileAnswers_.front();
  fileAnswers_.pop_front();
  log_.push_back(line + " -> " + (answer ? Quote(*answer) : std::string("cancelled")));
  return answer;
}

bool ScriptedBackend::IsKeyDown(int vk) { return keysDown_.count(vk) != 0; }

void ScriptedBackend::CursorChanged(HCURSOR c) {
  // Any cursor that is neither null nor IDC_WAIT is logged as "arrow".
  log_.push_back(std::string("cursor ") + (!c ? "none" : c->id == IDC_WAIT ? "wait" : "arrow"));
}

std::optional<CSize> ScriptedBackend::BitmapSize(int id) {
  auto it = bitmaps_.find(id);
  // An id never set and one set to nullopt look the same to the caller: no size.
  return it == bitmaps_.end() ? std::nullopt : it->second;
}

std::unique_ptr<PaintSurface> ScriptedBackend::BeginPaint(HWND h) {
  return std::make_unique<LoggingSurface>(log_, NameOf(h));
}

}  // namespace ui
