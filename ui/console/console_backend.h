// A backend for the terminal (programs driven from the command line). Every box is printed to the error stream as
// "<caption>: <text>". An OK/Cancel box is answered by the preset answer when there is one, otherwise
// asked on the input stream: "y" or "yes" (any case) is OK; anything else, or end of input, is Cancel.
// While it waits for that line, messages that worker threads send to the UI thread are still handled. A
// question whose answer does not come from a terminal ends its prompt with a newline, so a log keeps its
// lines; a question is answered Cancel as soon as the interrupt descriptor, if one is set, turns readable.
// The progress bar is drawn on the error stream when that is a terminal. The dialog is driven by a queue
// of actions run when the modal loop is idle; when they are used up the modal loop ends (kModalFailed),
// so a headless run never waits for input that cannot come.
#pragma once
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/backend.h"

namespace ui {

struct ShownBox {
  std::string caption;
  std::string text;
  UINT type = 0;
  int answer = 0;
};

class ConsoleBackend : public Backend {
 public:
  // The streams stay owned by the caller.
  explicit ConsoleBackend(std::FILE* in = stdin, std::FILE* err = stderr);

  // IDOK or IDCANCEL answers every OK/Cancel box without asking; 0 asks on the input stream.
  void AnswerConfirmations(int answer) { confirmationAnswer_ = answer; }
  // Whether a question answered by the preset answer is printed as the other boxes are (on by default); a
  // front end that says in its own words how it answered turns it off. The box is kept in Boxes() either way.
  void SetPresetQuestionsShown(bool shown) { presetQuestionsShown_ = shown; }
  // Inputs nothing on the input stream: questions are answered Cancel unless preset.
  void SetInteractive(bool interactive) { interactive_ = interactive; }
  void SetFileAnswer(std::optional<std::string> path) { fileAnswer_ = std::move(path); }
  // Drawing of the progress bar; on by default when the error stream is a terminal.
  void SetProgressDrawing(bool on) { drawProgress_ = on; }
  // A descriptor that turns readable when the operator interrupts (a signal's self-pipe): an open or later
  // question is then answered Cancel. -1 for none.
  void SetInterruptFd(int fd) { interruptFd_ = fd; }

  // Runs fn(active dialog) when the modal loop is next idle.
  void QueueAction(std::function<void(HWND dialog)> fn);
  const std::vector<ShownBox>& Boxes() const { return boxes_; }

  // Backend.
  void WindowCreated(HWND) override;
  void WindowDestroyed(HWND) override;
  void WindowChanged(HWND, Change) override;
  IdleAction Idle(HWND) override;
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
  std::optional<std::string> FileOpenDialog(const FileDialogRequest& request) override;

 private:
  void DrawProgress(HWND bar);
  void EndProgressLine();

  std::FILE* in_;
  std::FILE* err_;
  int confirmationAnswer_ = 0;
  int interruptFd_ = -1;
  bool interactive_ = true;
  bool presetQuestionsShown_ = true;
  bool drawProgress_ = false;
  bool progressLineOpen_ = false;
  bool asking_ = false;  // a question waits for its answer
  int lastPercent_ = -1;
  std::optional<std::string> fileAnswer_;
  std::deque<std::function<void(HWND)>> actions_;
  std::vector<HWND> dialogs_;
  std::vector<ShownBox> boxes_;
};

}  // namespace ui
