// The live view of a batch, on a terminal or as plain lines.
#include "cli/batch/view.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "cli/progress.h"
#include "cli/terminal.h"
#include "cli/shop_names.h"
#include "shop/time_text.h"
#include "common/printable.h"

namespace cli::batch {
namespace {

// Tick draws at most once in this pause, however many reports arrive. Message, SetFooter and End
// draw without waiting for it.
constexpr auto kRedrawPause = std::chrono::milliseconds(100);
constexpr auto kClockRedraw = std::chrono::seconds(1);  // the elapsed and remaining times move

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The zero check keeps a job of unknown size from dividing by zero. Integer division rounds down,
// so 999 of 1000 is 99 and 100 appears only once done reaches total.
int Percent(const PortRecord& r) { return r.total == 0 ? 0 : static_cast<int>(r.done * 100 / r.total); }

// A percent of the job stays with the transfer: shown after it, it would tell of a stage it does not measure.
bool Transferring(const PortRecord& r) { return r.stage && IsTransferStage(*r.stage) && r.total > 0; }

// The stage must be set, as it is dereferenced unchecked: StatusLine and PlainProgress both test
// it first.
std::string StageWords(const PortRecord& r) { return cli::StageWords(*r.stage, r.stageDetail); }

std::string RadioWords(const update::RadioInfo& radio) {
  std::string words;
  for (const std::string* part : {&radio.model, &radio.serial}) {
    if (!part->empty()) words += (words.empty() ? "" : " ") + *part;
  }
  return words;
}

std::string EndWords(const PortRecord& r) {
  switch (r.verdict) {
    case Verdict::kWritten: return "written in " + MinutesText(r.seconds);
    case Verdict::kInterrupted: return "interrupted";
    case Verdict::kFailed: {
      // A child ended by a signal has no exit status of its own to show.
      const std::string exit = r.end.signal != 0 ? "" : " (exit " + std::to_string(r.end.exitStatus) + ")";
      return "failed: " + ResultText(r, 48) + exit;
    }
    case Verdict::kRunning: break;
  }
  return "";
}

}  // namespace

std::string SlotLabel(const std::string& port) {
  constexpr std::string_view kByPath = "/dev/serial/by-path/";
  constexpr std::string_view kById = "/dev/serial/by-id/";
  if (port.starts_with(kByPath)) {
    const std::string link = port.substr(kByPath.size());
    // "pci-0000:00:14.0-usb-0:2:1.0-port0" is cut to "usb-0:2:1.0-port0"; a link without "usb" in
    // it keeps its whole name.
    const std::size_t usb = link.find("usb");
    return usb == std::string::npos ? link : link.substr(usb);
  }
  return port.starts_with(kById) ? port.substr(kById.size()) : port;
}

std::string StatusLine(const PortRecord& r, const PortView& view, Clock::time_point now) {
  std::string line = SlotLabel(r.port);
  // A waiting text takes the rest of the line: radio, verdict and stage are not looked at.
  if (!r.waiting.empty()) return line + "  " + r.waiting;
  if (const std::string radio = RadioWords(r.radio); !radio.empty()) line += "  " + radio;
  line += "  ";
  if (r.verdict != Verdict::kRunning) return line + EndWords(r);
  if (r.Attempts() > 0) line += "attempt " + std::to_string(r.Attempts() + 1) + ": ";
  line += r.stage ? StageWords(r) : "running";
  if (Transferring(r)) line += "  " + std::to_string(Percent(r)) + " %";
  // The rate counts from the attempt's first progress, not from its start, so the time spent
  // before any data moved does not lengthen the estimate.
  const double measured = view.rateStart ? Seconds(now - *view.rateStart) : 0;
  // These tests keep the rate above zero and both unsigned subtractions from wrapping. With 100
  // done at the rate's start, 300 of 1000 done now and 10 s between, the rate is 20 a second and
  // 700 / 20 gives 35 s left.
  if (Transferring(r) && measured > 0 && r.done > view.rateDone && r.total > r.done) {
    const double rate = static_cast<double>(r.done - view.rateDone) / measured;
    line += "  " + MinutesText(static_cast<double>(r.total - r.done) / rate) + " left";
  } else {
    line += "  " + MinutesText(Seconds(now - view.attemptStart)) + " elapsed";
  }
  return line;
}

// Quiet switches the terminal view off here, so a quiet batch takes the plain path everywhere
// else.
LiveView::LiveView(std::FILE* out, bool terminal, int width, bool quiet)
    : out_(out), terminal_(terminal && !quiet), width_(width), quiet_(quiet) {}

void LiveView::Begin(const std::vector<PortRecord>& records, Clock::time_point now) {
  // Lines that do not all fit on the screen cannot be gone back over: such a batch is told in plain lines.
  if (terminal_ && width_ == 0) {
    const std::optional<TerminalSize> size = TerminalSizeOf(out_);
    // 24 records on 24 rows are already too many, because the newline after the last line needs a
    // row as well.
    if (size && size->rows > 0 && records.size() >= static_cast<std::size_t>(size->rows)) terminal_ = false;
  }
  PortView fresh;
  fresh.attemptStart = now;
  // One view per record under the same index. The other calls index views_ unchecked, so Begin has
  // to come first.
  views_.assign(records.size(), fresh);
  if (terminal_) Draw(records, now);
}

void LiveView::AttemptStarted(const std::vector<PortRecord>& records, std::size_t port, Clock::time_point now) {
  // A fresh view drops the last attempt's rate and printed stage, which would otherwise distort
  // the time left and hold back plain lines.
  views_[port] = PortView();
  views_[port].attemptStart = now;
  // A radio already known from the record is not announced again by Changed.
  views_[port].radioPrinted = !records[port].radio.model.empty();
  const int attempt = records[port].Attempts() + 1;
  if (!terminal_ && !quiet_ && attempt > 1) Plain(records[port], "attempt " + std::to_string(attempt));
  dirty_ = true;
}

void LiveView::Message(const std::vector<PortRecord>& records, std::size_t port, const std::string& text,
                       Clock::time_point now) {
  if (!terminal_) {
    Plain(records[port], text);
    return;
  }
  // The order matters: erasing sets the line count to zero, the message takes the place of the old
  // lines, and Draw then starts below it without moving the cursor up.
  EraseLines();
  std::fprintf(out_, "[%s] %s\n", SlotLabel(records[port].port).c_str(), common::Printable(text).c_str());
  Draw(records, now);
}

void LiveView::Changed(const std::vector<PortRecord>& records, std::size_t port, Clock::time_point now) {
  const PortRecord& r = records[port];
  PortView& view = views_[port];
  if (r.done > 0 && !view.rateStart) {
    view.rateStart = now;
    view.rateDone = r.done;
  }
  dirty_ = true;
  // On a terminal the change is only marked; a later Tick draws it.
  if (terminal_ || quiet_) return;
  if (!view.radioPrinted && !r.radio.model.empty()) {
    view.radioPrinted = true;
    Plain(r, "Radio " + RadioWords(r.radio) + (r.radio.bootId.empty() ? "" : ", boot loader " + r.radio.bootId) +
                 (r.radio.version.empty() ? "" : ", version " + r.radio.version));
  }
  PlainProgress(r, view);
}

void LiveView::PlainProgress(const PortRecord& r, PortView& view) {
  if (!r.stage) return;
  // Outside a transfer the tenth is -1, which also leaves the percent off the line.
  const int tenth = Transferring(r) ? Percent(r) / 10 : -1;
  // A new stage or detail prints at once, otherwise only a higher tenth does: after 37 % (tenth
  // 3), 39 % is silent and 40 % prints.
  if (view.stagePrinted == r.stage && view.detailPrinted == r.stageDetail && tenth <= view.tenthPrinted) return;
  view.stagePrinted = r.stage;
  view.detailPrinted = r.stageDetail;
  view.tenthPrinted = tenth;
  Plain(r, StageWords(r) + (tenth < 0 ? "" : " " + std::to_string(Percent(r)) + " %"));
}

void LiveView::AttemptEnded(const std::vector<PortRecord>& records, std::size_t port, Clock::time_point now) {
  dirty_ = true;
  if (!terminal_) {
    Plain(records[port], EndWords(records[port]));
  } else {
    // If the pause has not passed, nothing is drawn yet, but dirty_ stays set for the next Tick.
    Tick(records, now);
  }
}

void LiveView::Tick(const std::vector<PortRecord>& records, Clock::time_point now) {
  if (!terminal_ || now - lastDraw_ < kRedrawPause) return;
  if (dirty_ || now - lastDraw_ >= kClockRedraw) Draw(records, now);
}

void LiveView::End(const std::vector<PortRecord>& records, Clock::time_point now) {
  // Drawn regardless of the pause, so changes still pending reach the screen.
  if (terminal_) Draw(records, now);
}

void LiveView::LogWarning(const std::string& text) {
  std::fprintf(stderr, "hlx520-flash: warning: %s\n", text.c_str());
}

void LiveView::SetFooter(const std::vector<PortRecord>& records, const std::string& text, Clock::time_point now) {
  // An unchanged text stops here, so a piped log does not repeat it.
  if (text == footer_) return;
  footer_ = text;
  if (!terminal_) {
    if (!text.empty()) std::fprintf(out_, "%s\n", common::Printable(text).c_str());
    std::fflush(out_);
    return;
  }
  if (text.empty()) EraseLines();  // the line it took would stay below the others
  Draw(records, now);
}

// Lines carry what the radios and the children sent: the terminal gets none of their control characters.
void LiveView::Plain(const PortRecord& record, const std::string& text) {
  std::fprintf(out_, "[%s] %s\n", SlotLabel(record.port).c_str(), common::Printable(text).c_str());
  std::fflush(out_);
}

void LiveView::Draw(const std::vector<PortRecord>& records, Clock::time_point now) {
  // A line as wide as the terminal would wrap and throw the cursor arithmetic off by one.
  const std::size_t width = Width() - 1;
  // No move is written for zero lines, since terminals take a count of 0 as 1.
  std::string frame = linesDrawn_ > 0 ? "\r\x1b[" + std::to_string(linesDrawn_) + "A" : "";
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Each row is cleared first, so a shorter text leaves no tail of the old one. The cut comes
    // after Printable, which can lengthen the text.
    frame += "\x1b[2K" + common::Printable(StatusLine(records[i], views_[i], now)).substr(0, width) + "\n";
  }
  if (!footer_.empty()) frame += "\x1b[2K" + common::Printable(footer_).substr(0, width) + "\n";
  WriteToTerminal(out_, frame);
  std::fflush(out_);
  // This must equal the newlines just written: three records and a footer make 4, and the next
  // frame goes up 4 rows.
  linesDrawn_ = records.size() + (footer_.empty() ? 0 : 1);
  dirty_ = false;
  lastDraw_ = now;
}

void LiveView::EraseLines() {
  if (linesDrawn_ > 0) WriteToTerminal(out_, "\r\x1b[" + std::to_string(linesDrawn_) + "A\x1b[J");
  linesDrawn_ = 0;
}

std::size_t LiveView::Width() const {
  // Widths of 1 or less are passed over here and below, so Draw's subtraction leaves at least one
  // column.
  if (width_ > 1) return static_cast<std::size_t>(width_);
  const std::optional<TerminalSize> size = TerminalSizeOf(out_);
  if (size && size->columns > 1) return static_cast<std::size_t>(size->columns);
  return 80;
}

}  // namespace cli::batch
