// The children of a batch or a station: started, read, reaped and retried from one loop that waits on them all.
#include "shop/batch/runner.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <utility>

namespace shop::batch {
namespace {

constexpr auto kWaitPause = std::chrono::milliseconds(200);

// Takes the bytes into the port's lines and hands out every complete one, and the last one at the end.
template <typename Take>
void TakeLines(LineSplitter& lines, const ChildEvent& e, Take take) {
  lines.Append(e.data.data(), e.data.size());
  std::optional<std::string> text;
  while ((text = lines.Next()) || (e.closed && (text = lines.Rest()))) take(*text);
}

}  // namespace

ChildLoop::ChildLoop(std::vector<PortRecord>& records, Events& events, StopSource& stop,
                     std::vector<std::string> programs)
    : records_(records),
      events_(events),
      stop_(stop),
      children_(std::move(programs)),
      reportLines_(records.size()),
      outputLines_(records.size()),
      started_(records.size()),
      probing_(records.size(), false),
      probeLines_(records.size()) {}

void ChildLoop::StartWrite(std::size_t port, const ChildArgs& argsOf) {
  StartAttempt(records_[port]);
  events_.AttemptStarted(records_, port, Clock::now());
  reportLines_[port] = {};
  outputLines_[port] = {};
  probing_[port] = false;
  std::string error;
  const auto args = [&](int reportFd) {
    std::vector<std::string> all = argsOf(records_[port], reportFd);
    const std::vector<std::string> sameRadio = SameRadioArgs(records_[port]);
    all.insert(all.end(), sameRadio.begin(), sameRadio.end());
    return all;
  };
  if (children_.Start(port, args, error)) {
    started_[port] = Clock::now();
    return;
  }
  records_[port].programLine = "cannot start the write process: " + error;
  Settle(port, {kStartFailed, 0}, Clock::duration::zero(), 0, 0);
}

bool ChildLoop::StartProbe(std::size_t port, const std::vector<std::string>& args) {
  reportLines_[port] = {};
  outputLines_[port] = {};
  probeLines_[port].clear();
  probing_[port] = true;
  std::string error;
  if (children_.Start(port, [&](int) { return args; }, error)) return true;
  probeLines_[port].push_back("cannot start the look for a radio: " + error);
  return false;
}

std::vector<ChildLoop::Ended> ChildLoop::Round(std::chrono::milliseconds pause) {
  std::vector<Ended> ended;
  std::vector<ChildEvent> events;
  if (!children_.Wait(pause, stop_.WakeFd(), events)) return ended;
  Forward(stop_.Take());
  for (ChildEvent& e : events) {
    switch (e.kind) {
      case ChildEvent::Kind::kReport:
        if (!probing_[e.port]) ReadReport(e);
        break;
      case ChildEvent::Kind::kOutput: ReadOutput(e); break;
      case ChildEvent::Kind::kEnded:
        if (!probing_[e.port]) Settle(e.port, e.end, Clock::now() - started_[e.port], e.cpuSeconds, e.peakKib);
        ended.push_back({e.port, probing_[e.port], e.end});
        break;
    }
  }
  return ended;
}

void ChildLoop::Forward(const std::vector<int>& signals) {
  for (const int sig : signals) {
    stopping_ = true;
    children_.Signal(sig);
  }
}

void ChildLoop::ReadReport(const ChildEvent& e) {
  const auto now = Clock::now();
  TakeLines(reportLines_[e.port], e, [&](const std::string& text) {
    const std::optional<ReportLine> line = DecodeLine(text);
    if (!line || !ApplyReport(records_[e.port], *line)) return;
    if (line->tag != "box") return events_.Changed(records_, e.port, now);
    // A box as the console would have printed it, a line of the view for each of its lines.
    std::istringstream box(line->fields[0] + ": " + line->fields[1]);
    for (std::string boxLine; std::getline(box, boxLine);) events_.Message(records_, e.port, boxLine, now);
  });
}

void ChildLoop::ReadOutput(const ChildEvent& e) {
  const auto now = Clock::now();
  TakeLines(outputLines_[e.port], e, [&](const std::string& text) {
    if (probing_[e.port]) return probeLines_[e.port].push_back(text);
    ApplyOutput(records_[e.port], text);
    events_.Message(records_, e.port, text, now);
  });
}

// Settles the attempt that ended.
void ChildLoop::Settle(std::size_t port, const ProcessEnd& end, Clock::duration took, double cpuSeconds, long peakKib) {
  PortRecord& r = records_[port];
  EndAttempt(r, end, stopping_);
  r.seconds += std::chrono::duration<double>(took).count();
  r.cpuSeconds += cpuSeconds;
  r.peakKib = std::max(r.peakKib, peakKib);
  events_.AttemptEnded(records_, port, Clock::now());
}

void RunPorts(std::vector<PortRecord>& records, const ChildArgs& argsOf, int retries, Events& events, StopSource& stop) {
  ChildLoop loop(records, events, stop);
  events.Begin(records, Clock::now());
  for (std::size_t i = 0; i < records.size(); ++i) loop.StartWrite(i, argsOf);
  // A port whose start failed has ended already; it is never retried, as no Write ran.
  while (!loop.Idle()) {
    for (const ChildLoop::Ended& e : loop.Round(kWaitPause)) {
      // A fresh process is a fresh wake-up of the radio.
      if (!loop.Stopping() && ShouldRetry(records[e.port], retries)) loop.StartWrite(e.port, argsOf);
    }
    events.Tick(records, Clock::now());
  }
  events.End(records, Clock::now());
}

}  // namespace shop::batch
