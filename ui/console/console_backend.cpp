// The terminal backend of command-line programs.
#include "ui/console/console_backend.h"

#include <algorithm>
#include <cctype>

#include "common/printable.h"
#include "ui/console/console_input.h"
#include "ui/message_box.h"
#include "ui/message_queue.h"

namespace ui {
namespace {
// Shows the window model on a text stream and answers in the operator's place. WindowCreated and
// WindowDestroyed keep the list of dialogs, from which Idle picks the target of the next queued
// action. WindowChanged redraws one progress line in place, and MessageBox ends that line before
// it prints. An OK/Cancel question takes the preset answer first, then Cancel when not
// interactive, and otherwise a line of input.
std::string Trim(std::string s) {
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
  s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
  return s;
}

bool IsYes(std::string answer) {
  answer = Trim(std::move(answer));
  std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) { return std::tolower(c); });
  return answer == "y" || answer == "yes";
}
}  // namespace

namespace console_input {

std::optional<std::string> ReadLine(std::FILE* in) {
  if (!in) return std::nullopt;
  std::string line;
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  // An empty line comes back as an empty string and a last line without a newline is still
  // returned, so callers can tell both from end of input.
  if (c == EOF && line.empty()) return std::nullopt;
  return line;
}

}  // namespace console_input

ConsoleBackend::ConsoleBackend(std::FILE* in, std::FILE* err)
    : in_(in), err_(err), drawProgress_(console_input::IsTerminal(err)) {}

void ConsoleBackend::QueueAction(std::function<void(HWND)> fn) { actions_.push_back(std::move(fn)); }

void ConsoleBackend::WindowCreated(HWND h) {
  auto s = GetWindowState(h);
  if (s && s->kind == WindowKind::kDialog) dialogs_.push_back(h);
}

void ConsoleBackend::WindowDestroyed(HWND h) { std::erase(dialogs_, h); }

void ConsoleBackend::WindowChanged(HWND h, Change change) {
  // While a question waits for its answer the bar is left alone, so the question stays readable.
  if (!drawProgress_ || asking_ || (change != Change::kPos && change != Change::kRange)) return;
  DrawProgress(h);
}

void ConsoleBackend::DrawProgress(HWND bar) {
  auto s = GetWindowState(bar);
  if (!s || s->kind != WindowKind::kProgressBar || !err_) return;
  // Widened to long long so that neither the span nor the product with 100 overflows int. With a
  // range of 0 to 200 and position 50, percent is 25 and 10 of the 40 cells are filled.
  const long long span = static_cast<long long>(s->rangeMax) - s->rangeMin;
  const int percent = span <= 0 ? 0 : static_cast<int>((static_cast<long long>(s->pos) - s->rangeMin) * 100 / span);
  if (s->pos == s->rangeMin) {  // the bar was emptied: the line is finished
    EndProgressLine();
    // Forgetting the last percentage makes the next run draw its first step even when it equals
    // the one shown last.
    lastPercent_ = -1;
    return;
  }
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  constexpr int kWidth = 40;
  const int filled = percent * kWidth / 100;
  std::fprintf(err_, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kWidth - filled), ' ').c_str(), percent);
  std::fflush(err_);
  progressLineOpen_ = true;
}

void ConsoleBackend::EndProgressLine() {
  if (progressLineOpen_ && err_) std::fputc('\n', err_);
  progressLineOpen_ = false;
}

IdleAction ConsoleBackend::Idle(HWND) {
  HWND active;
  // Searches newest first, so a nested dialog gets the action before the one that was created
  // earlier.
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend() && !active; ++it)
    if (IsWindow(*it)) active = *it;
  if (actions_.empty() || !active) return IdleAction::kAbort;
  auto fn = std::move(actions_.front());
  // Removed before it runs, because an action may start another modal loop whose Idle must find
  // the next action.
  actions_.pop_front();
  fn(active);
  return IdleAction::kActed;
}

int ConsoleBackend::MessageBox(HWND, const std::string& text, const std::string& caption, UINT type) {
  EndProgressLine();
  const bool question = (type & 0x0Fu) == MB_OKCANCEL;
  const bool preset = confirmationAnswer_ == IDOK || confirmationAnswer_ == IDCANCEL;
  if (err_ && !(question && preset && !presetQuestionsShown_)) {
    // A box may carry what the radio sent (its version in the question): the terminal gets no control characters.
    std::fprintf(err_, "%s: %s\n", common::Printable(caption).c_str(), common::Printable(text, true).c_str());
    std::fflush(err_);
  }
  int answer = IDOK;
  if (question) {
    if (preset) {
      answer = confirmationAnswer_;
    } else if (!interactive_) {
      answer = IDCANCEL;
    } else {
      const bool fromTerminal = console_input::IsTerminal(in_);
      if (err_) {
        std::fputs(fromTerminal ? "OK? [y/N] " : "OK? [y/N]\n", err_);
        std::fflush(err_);
      }
      // Workers' SendMessage calls are still handled while the operator thinks.
      std::optional<std::string> line;
      asking_ = true;
      RunHandlingSends([&] { line = console_input::ReadLineUnlessInterrupted(in_, interruptFd_); });
      asking_ = false;
      // An answer cut short on a terminal leaves the cursor after the prompt.
      if (!line && fromTerminal && err_) std::fputc('\n', err_);
      answer = line && IsYes(*line) ? IDOK : IDCANCEL;
    }
  }
  boxes_.push_back(ShownBox{caption, text, type, answer});
  return answer;
}

std::optional<std::string> ConsoleBackend::FileOpenDialog(const FileDialogRequest&) { return fileAnswer_; }

}  // namespace ui
