// The batch's children: started, read, reaped and retried from one loop that waits on them all.
#include "cli/batch/runner.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <utility>

#include "cli/batch/children.h"
#include "cli/signals.h"

namespace cli::batch {
namespace {

constexpr auto kWaitPause = std::chrono::milliseconds(200);

class Loop {
 public:
  Loop(std::vector<PortRecord>& records, const ChildArgs& argsOf, int retries, LiveView& view)
      : records_(records), argsOf_(argsOf), retries_(retries), view_(view) {}

  void Run() {
    view_.Begin(records_, Clock::now());
    for (std::size_t i = 0; i < records_.size(); ++i) Start(i);
    while (!children_.Empty() || !again_.empty()) Round();
    view_.End(records_, Clock::now());
  }

 private:
  void Start(std::size_t port) {
    StartAttempt(records_[port]);
    view_.AttemptStarted(records_, port, Clock::now());
    reportLines_[port] = {};
    outputLines_[port] = {};
    std::string error;
    if (children_.Start(port, [&](int reportFd) { return argsOf_(records_[port], reportFd); }, error)) {
      started_[port] = Clock::now();
      return;
    }
    records_[port].programLine = "cannot start the write process: " + error;
    Settle(port, {kStartFailed, 0}, Clock::duration::zero(), 0, 0);
  }

  void Round() {
    std::vector<ChildEvent> events;
    if (!children_.Wait(kWaitPause, stop_.WakeFd(), events)) return;
    Forward(stop_.Take());
    for (ChildEvent& e : events) {
      switch (e.kind) {
        case ChildEvent::Kind::kReport: ReadReport(e); break;
        case ChildEvent::Kind::kOutput: ReadOutput(e); break;
        case ChildEvent::Kind::kEnded: Settle(e.port, e.end, Clock::now() - started_[e.port], e.cpuSeconds, e.peakKib); break;
      }
    }
    // A fresh process is a fresh wake-up of the radio.
    for (const std::size_t port : std::exchange(again_, {})) Start(port);
    view_.Tick(records_, Clock::now());
  }

  void Forward(const std::vector<int>& signals) {
    for (const int sig : signals) {
      stopping_ = true;
      children_.Signal(sig);
    }
  }

  // Takes the bytes into the port's lines and hands out every complete one, and the last one at the end.
  template <typename Take>
  static void TakeLines(LineSplitter& lines, const ChildEvent& e, Take take) {
    lines.Append(e.data.data(), e.data.size());
    std::optional<std::string> text;
    while ((text = lines.Next()) || (e.closed && (text = lines.Rest()))) take(*text);
  }

  void ReadReport(const ChildEvent& e) {
    const auto now = Clock::now();
    TakeLines(reportLines_[e.port], e, [&](const std::string& text) {
      const std::optional<ReportLine> line = DecodeLine(text);
      if (!line || !ApplyReport(records_[e.port], *line)) return;
      if (line->tag != "box") return view_.Changed(records_, e.port, now);
      // A box as the console would have printed it, a line of the view for each of its lines.
      std::istringstream box(line->fields[0] + ": " + line->fields[1]);
      for (std::string boxLine; std::getline(box, boxLine);) view_.Message(records_, e.port, boxLine, now);
    });
  }

  void ReadOutput(const ChildEvent& e) {
    const auto now = Clock::now();
    TakeLines(outputLines_[e.port], e, [&](const std::string& text) {
      ApplyOutput(records_[e.port], text);
      view_.Message(records_, e.port, text, now);
    });
  }

  // Settles the attempt that ended and starts the next one if due.
  void Settle(std::size_t port, const ProcessEnd& end, Clock::duration took, double cpuSeconds, long peakKib) {
    PortRecord& r = records_[port];
    EndAttempt(r, end, stopping_);
    r.seconds += std::chrono::duration<double>(took).count();
    r.cpuSeconds += cpuSeconds;
    r.peakKib = std::max(r.peakKib, peakKib);
    view_.AttemptEnded(records_, port, Clock::now());
    if (!stopping_ && ShouldRetry(r, retries_)) again_.push_back(port);
  }

  std::vector<PortRecord>& records_;
  const ChildArgs& argsOf_;
  int retries_;
  LiveView& view_;
  StopSignals stop_{StopSignals::Use::kBatch};
  Children children_;
  std::vector<LineSplitter> reportLines_ = std::vector<LineSplitter>(records_.size());
  std::vector<LineSplitter> outputLines_ = std::vector<LineSplitter>(records_.size());
  std::vector<Clock::time_point> started_ = std::vector<Clock::time_point>(records_.size());
  std::vector<std::size_t> again_;  // ports to write again once the round is over
  bool stopping_ = false;
};

}  // namespace

void RunPorts(std::vector<PortRecord>& records, const ChildArgs& argsOf, int retries, LiveView& view) {
  Loop(records, argsOf, retries, view).Run();
}

}  // namespace cli::batch
