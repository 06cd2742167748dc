// How hlx520-flash shows a Write as it runs, from the dialog's observer events. On a terminal: stage lines
// and one bar over the whole job (percent, bytes, rate, time left) fitted to the terminal's width and
// redrawn in place. Into a pipe or file: the stage lines and a plain line at every tenth of the job, so a
// log tells the run. Quiet: nothing (the system's messages and the cause lines still come). Events come
// from the UI thread and from the transfer worker; every call takes the renderer's lock.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "update/write_observer.h"

namespace cli {

// The bar line for `done` of `total` bytes at `rate` bytes a second (0: not known yet), `width` - 1 columns
// (a line as wide as the terminal would wrap). The figures keep one width for the whole job, so the bar
// neither shrinks nor jumps while they change; once the job's time is given (`writtenIn`, seconds) the line
// ends with it instead of the rate.
std::string BarLine(std::uint64_t done, std::uint64_t total, double rate, int width, double writtenIn = -1);
// The line of a stage, empty for the stages that print none.
std::string StageLine(update::Stage stage, const std::string& detail);
std::string RadioLine(const update::RadioInfo& radio);
// A stage in the words every view of a Write uses: the stage's line where it has one ("Writing the middle
// area"), short words for the others ("Connecting at 9600 baud"). Each word once: the detail is not repeated.
std::string StageWords(update::Stage stage, const std::string& detail);
// Whether the stage sends data, the only time a percent of the job means something.
bool IsTransferStage(update::Stage stage);

class ProgressRenderer final : public update::WriteObserver {
 public:
  enum class Mode { kTerminal, kLines, kQuiet };
  // kQuiet when asked, kTerminal when `err` is a terminal, kLines otherwise.
  static Mode ModeFor(std::FILE* err, bool quiet);

  // `port` names the line in the connecting stage. A width of 0 asks the terminal (80 when it cannot tell);
  // `now` gives seconds for the rate (a steady clock when empty).
  ProgressRenderer(std::FILE* err, Mode mode, std::string port, int width = 0, std::function<double()> now = {});

  void OnStage(update::Stage stage, const std::string& detail) override;
  void OnRadio(const update::RadioInfo& radio) override;
  void OnProgress(std::uint64_t done, std::uint64_t total) override;
  // Ends a line left open (the bar, the speed hunt), so that what follows starts on a line of its own.
  void EndLine();
  // The version question is answered without asking (--yes): when it comes, one line says which version is
  // written over which, in place of the question.
  void SayVersionAnswer(std::string imageVersion);

 private:
  void EndLineLocked();
  void PrintLine(const std::string& text);
  void Redraw(const std::string& text);
  void BlankLine();  // the open line blanked, the cursor at its start
  int Width() const;

  std::mutex mutex_;
  std::FILE* err_;
  Mode mode_;
  std::string port_;
  int fixedWidth_;
  std::function<double()> now_;
  bool lineOpen_ = false;
  std::size_t drawn_ = 0;      // columns the open line has shown
  std::string answeredImage_;  // set when the question is answered without asking
  std::string radioVersion_;   // as the radio reported it
  std::string speedsTried_;    // of the hunt under way, on a terminal
  std::string bar_;            // the bar as last drawn, while it is the open line
  int lastTenth_ = -1;         // the last tenth of the job printed as a line
  double transferStart_ = -1;  // when the job's first byte progress came
  std::uint64_t startBytes_ = 0;
  double lastDraw_ = -1;
};

}  // namespace cli
