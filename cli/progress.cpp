/*
 * Turns the stages, radio answers and byte counts of a write into text on one stream. Free
 * functions build the wording, and the renderer decides when it appears and tracks the line the
 * cursor is on. Each event takes the mutex and then calls private helpers that expect it to be
 * held; the mutex is not recursive, so a helper must not call a public method that locks. The
 * helpers share the open-line flag, the drawn width and the bar text, which have to change
 * together.
 */
#include "cli/progress.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "cli/terminal.h"
#include "cli/shop_names.h"
#include "shop/time_text.h"
#include "common/printable.h"

namespace cli {
namespace {

constexpr int kFallbackWidth = 80;
constexpr double kRedrawSeconds = 0.1;     // a bar redrawn more often only costs the terminal
constexpr double kRateAfterSeconds = 0.5;  // a rate over less time says little

std::string Kib(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1024.0);
  return text;
}

// Rounds down, so 999 of 1000 is still 99 and 100 appears only when the job is complete; a total
// of 0 counts as complete.
int Percent(std::uint64_t done, std::uint64_t total) {
  return total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
}

}  // namespace

std::string BarLine(std::uint64_t done, std::uint64_t total, double rate, int width, double writtenIn) {
  const std::string totalKib = Kib(total);
  char figures[128];
  std::snprintf(figures, sizeof figures, " %3d%% %*s/%s KiB", Percent(done, total), static_cast<int>(totalKib.size()),
                Kib(done).c_str(), totalKib.c_str());
  // The tail takes the room of its widest form, " 999.9 KiB/s 999:59 left", whatever it says now; a time
  // left beyond it is no estimate worth showing.
  constexpr std::size_t kTailWidth = 24;
  char tail[64] = "";
  // The finished time wins over the rate; with neither known the tail stays empty and is only
  // padded.
  if (writtenIn >= 0) {
    std::snprintf(tail, sizeof tail, " written in %s", MinutesText(writtenIn).c_str());
  } else if (rate > 0) {
    // The min keeps the unsigned subtraction from wrapping round when done passes total.
    const std::string left = MinutesText(static_cast<double>(total - std::min(done, total)) / rate);
    std::snprintf(tail, sizeof tail, " %5s KiB/s %6s left", Kib(static_cast<std::uint64_t>(rate)).c_str(),
                  left.size() <= 6 ? left.c_str() : "");
  }
  std::string text = std::string(figures) + tail;
  // Only pads, never cuts: a tail wider than 24 columns, such as one with a rate of 1000.0, takes
  // its extra room from the bar.
  text.resize(std::max(text.size(), std::strlen(figures) + kTailWidth), ' ');
  // The bar takes what the figures leave, and goes when too little is left for it to mean anything.
  const int room = width - 1 - static_cast<int>(text.size()) - 2;
  // Drops the leading blank and cuts to the columns available; the max keeps a width of 0 from
  // becoming a huge unsigned length.
  if (room < 10) return text.substr(1, static_cast<std::size_t>(std::max(width - 1, 0)));
  // For 100.0 KiB in all on 80 columns, the figures take 21 and the tail 24, which leaves a room
  // of 32. Half done gives 16 marks and 16 dots, 79 columns with the brackets. The divisor is at
  // least 1, so an empty job does not divide by zero.
  const auto filled = static_cast<std::size_t>(static_cast<std::uint64_t>(room) * std::min(done, total) /
                                               std::max<std::uint64_t>(total, 1));
  return "[" + std::string(filled, '#') + std::string(static_cast<std::size_t>(room) - filled, '.') + "]" + text;
}

std::string StageLine(update::Stage stage, const std::string& detail) {
  switch (stage) {
    case update::Stage::kErasing:
      return "Erasing the " + detail;
    case update::Stage::kWritingLow:
    case update::Stage::kWritingMid:
    case update::Stage::kWritingHigh:
      return "Writing the " + detail;
    case update::Stage::kChecking:
      return "Checking the " + detail;
    case update::Stage::kRestarting:
      return "Waiting for the radio to restart";
    case update::Stage::kEnding:
      return "Ending the boot loader's work";
    default:
      return {};
  }
}

// StageLine is asked first, so the switch sees only stages without a line of their own; one
// unknown to both comes back empty.
std::string StageWords(update::Stage stage, const std::string& detail) {
  if (std::string line = StageLine(stage, detail); !line.empty()) return line;
  switch (stage) {
    case update::Stage::kConnecting: return detail.empty() ? "Connecting" : "Connecting at " + detail + " baud";
    case update::Stage::kIdentified: return "Reading the version";
    case update::Stage::kConfirming: return "Asking the version question";
    case update::Stage::kClosing: return "Closing the port";
    default: return {};
  }
}

bool IsTransferStage(update::Stage stage) {
  return stage == update::Stage::kWritingLow || stage == update::Stage::kWritingMid ||
         stage == update::Stage::kWritingHigh;
}

std::string RadioLine(const update::RadioInfo& radio) {
  const std::string boot = radio.bootId.empty() ? "no boot identity" : "boot loader " + radio.bootId;
  std::string line = "Radio " + radio.model + ", " + boot;
  if (!radio.version.empty()) line += ", version " + radio.version;
  if (radio.baud != 0) line += " (answered at " + std::to_string(radio.baud) + " baud)";
  return common::Printable(line);  // the version is the radio's own text
}

// The null test comes before IsTerminal, which needs a real stream.
ProgressRenderer::Mode ProgressRenderer::ModeFor(std::FILE* err, bool quiet) {
  if (quiet || err == nullptr) return Mode::kQuiet;
  return IsTerminal(err) ? Mode::kTerminal : Mode::kLines;
}

// A null stream forces quiet mode whatever was asked, and the callers of the drawing helpers check
// for that mode, so err_ is not written to when null.
ProgressRenderer::ProgressRenderer(std::FILE* err, Mode mode, std::string port, int width, std::function<double()> now)
    : err_(err),
      mode_(err == nullptr ? Mode::kQuiet : mode),
      port_(std::move(port)),
      fixedWidth_(width),
      now_(std::move(now)) {
  if (!now_) {
    // A steady clock does not jump when the system time is set; only differences between its
    // readings are used.
    now_ = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  }
}

// Asked again for each bar drawn, so a resized terminal takes effect at the next redraw.
int ProgressRenderer::Width() const {
  if (fixedWidth_ > 0) return fixedWidth_;
  const std::optional<TerminalSize> size = TerminalSizeOf(err_);
  if (size && size->columns > 0) return size->columns;
  return kFallbackWidth;
}

// Needs the lock held and a mode other than quiet. Besides the newline, it forgets the speeds and
// the bar, so callers that still need either must save it first.
void ProgressRenderer::EndLineLocked() {
  if (lineOpen_) std::fputc('\n', err_);
  lineOpen_ = false;
  drawn_ = 0;
  speedsTried_.clear();
  bar_.clear();
}

void ProgressRenderer::EndLine() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (mode_ != Mode::kQuiet) EndLineLocked();
}

// A line above the bar: the bar gives way and comes back under it, so it stays the last line.
void ProgressRenderer::PrintLine(const std::string& text) {
  // Copied because EndLineLocked clears bar_. BlankLine has already marked the line closed, so no
  // newline is written and the text lands where the bar stood.
  const std::string bar = bar_;
  if (!bar.empty()) BlankLine();
  EndLineLocked();
  std::fprintf(err_, "%s\n", text.c_str());
  if (!bar.empty()) Redraw(bar);
  bar_ = bar;
  std::fflush(err_);
}

// Lines are redrawn and blanked with spaces, not with an erase sequence: every terminal draws them alike,
// and a console that counts a sequence's bytes as columns would wrap a line that fits.
void ProgressRenderer::Redraw(const std::string& text) {
  std::string line = "\r" + text;
  // Covers what a longer earlier text left behind: 40 characters after 50 get 10 spaces.
  if (drawn_ > text.size()) line.append(drawn_ - text.size(), ' ');
  std::fputs(line.c_str(), err_);
  std::fflush(err_);
  drawn_ = std::max(drawn_, text.size());
  lineOpen_ = true;
}

// Marks the line closed without a newline, so the next text reuses the same row.
void ProgressRenderer::BlankLine() {
  std::fputs(("\r" + std::string(drawn_, ' ') + "\r").c_str(), err_);
  drawn_ = 0;
  lineOpen_ = false;
}

void ProgressRenderer::OnStage(update::Stage stage, const std::string& detail) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (mode_ == Mode::kQuiet) return;
  if (stage == update::Stage::kConnecting) {
    const std::string head = "Connecting on " + port_ + ": ";
    if (mode_ == Mode::kLines) return PrintLine(head + detail + "...");
    // Has to be read before EndLineLocked, which empties the list of speeds.
    const bool continuing = !speedsTried_.empty();
    // A hunt between two transfers takes the bar's line; the bar comes back with the next progress.
    if (!bar_.empty()) BlankLine();
    // The first speed of a hunt closes the open line and drops the old bar; later ones extend the
    // same line, as in "9600, 4800...".
    if (!continuing) EndLineLocked();
    speedsTried_ += (continuing ? ", " : "") + detail;
    return Redraw(head + speedsTried_ + "...");
  }
  // Leaves the last bar on screen but forgets it, so later lines do not draw it again.
  if (stage == update::Stage::kClosing) return EndLineLocked();
  // Without an answer given in advance this falls through to StageLine, which has no text for the
  // stage, and nothing is printed.
  if (stage == update::Stage::kConfirming && !answeredImage_.empty()) {
    return PrintLine("Writing " + answeredImage_ + " over " +
                     (radioVersion_.empty() ? std::string("No Data") : common::Printable(radioVersion_)) +
                     " (--yes answered the version question)");
  }
  const std::string line = StageLine(stage, detail);
  if (!line.empty()) PrintLine(line);
}

// An empty version acts as if this had not been called, since OnStage tests the text itself.
void ProgressRenderer::SayVersionAnswer(std::string imageVersion) {
  const std::lock_guard<std::mutex> lock(mutex_);
  answeredImage_ = std::move(imageVersion);
}

void ProgressRenderer::OnRadio(const update::RadioInfo& radio) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Kept raw and in quiet mode too; OnStage makes it printable when it names the version being
  // replaced, so this event has to come before the confirming stage.
  radioVersion_ = radio.version;
  if (mode_ != Mode::kQuiet) PrintLine(RadioLine(radio));
}

void ProgressRenderer::OnProgress(std::uint64_t done, std::uint64_t total) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (mode_ == Mode::kQuiet) return;
  const double now = now_();
  // A negative start means no progress yet. It is set once and not reset, so the rate and the
  // final time include pauses between transfers.
  if (transferStart_ < 0) {
    transferStart_ = now;
    startBytes_ = done;
  }
  if (mode_ == Mode::kLines) {
    const int tenth = Percent(done, total) / 10;
    // Each tenth prints at most once, and a jump prints only where it lands: from 19% to 42% gives
    // just the 40% line. Starting at -1 lets 0% print.
    if (tenth <= lastTenth_) return;
    lastTenth_ = tenth;
    const std::string took = done >= total ? " in " + MinutesText(now - transferStart_) : "";
    return PrintLine("Written " + std::to_string(tenth * 10) + "% (" + std::to_string(done) + " of " +
                     std::to_string(total) + " bytes)" + took);
  }
  // The final event is exempt from the limit, so the bar does not stop short of 100%.
  if (done < total && lastDraw_ >= 0 && now - lastDraw_ < kRedrawSeconds) return;
  lastDraw_ = now;
  // An open line without a bar is a speed hunt; it gets its newline here so the bar does not
  // overwrite it.
  if (lineOpen_ && bar_.empty()) EndLineLocked();
  const double seconds = now - transferStart_;
  // Bytes already done at the first event are left out: 4096 at the start and 12288 two seconds
  // later make 4096 a second. A rate of 0 hides the estimate.
  const double rate = seconds > kRateAfterSeconds ? static_cast<double>(done - startBytes_) / seconds : 0.0;
  // Stored as well as drawn, so PrintLine can bring it back under a new line.
  bar_ = BarLine(done, total, rate, Width(), done >= total ? seconds : -1);
  Redraw(bar_);
}

}  // namespace cli
