// The station's loop: for each slot a look for a radio, then its write, then looks again until another
// radio answers; all children are watched from the one loop that runs a batch.
#include "shop/batch/station.h"

#include <optional>

#include "shop/exit_status.h"
#include "shop/log/log_file.h"
#include "shop/time_text.h"

namespace shop::batch {
namespace {

constexpr auto kWaitPause = std::chrono::milliseconds(200);
constexpr std::string_view kSerialLine = "serial: ";
constexpr char kWaitingForRadio[] = "waiting for a radio";

}  // namespace

std::string StationCount::Text() const {
  std::string text = std::to_string(written) + " written, " + std::to_string(failed) + " failed";
  return interrupted == 0 ? text : text + ", " + std::to_string(interrupted) + " interrupted";
}

Station::Station(const Prepared& p, const StationSettings& settings, std::vector<PortRecord>& records,
                 StationEvents& events, StopSource& stop)
    : p_(p), settings_(settings), records_(records), events_(events), loop_(records, events, stop, settings.programs), slots_(records.size()) {
  count_.writtenBySlot.assign(records.size(), 0);
  count_.failedBySlot.assign(records.size(), 0);
  if (settings_.stationName.empty()) settings_.stationName = log::HostName();
}

void Station::Run() {
  const auto now = Clock::now();
  events_.Begin(records_, now);
  for (std::size_t i = 0; i < records_.size(); ++i) {
    records_[i].waiting = kWaitingForRadio;
    SetStatus(i, SlotState::kWaiting);
  }
  Counted();
  while (!loop_.Stopping() || !loop_.Idle()) {
    if (!loop_.Stopping()) LookWhereDue();
    for (const ChildLoop::Ended& e : loop_.Round(kWaitPause)) {
      if (e.probe) {
        Looked(e.port, e.end);
      } else {
        Written(e.port);
      }
    }
    events_.Tick(records_, Clock::now());
  }
  count_.stopping = true;
  Counted();
  events_.End(records_, Clock::now());
}

void Station::LookWhereDue() {
  const auto now = Clock::now();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].phase != Slot::Phase::kIdle || now < slots_[i].nextLook) continue;
    slots_[i].phase = Slot::Phase::kLooking;
    if (!loop_.StartProbe(i, LookArgs(records_[i]))) Unusable(i);
  }
}

// The same wake-up as a Write, at every speed the radio may listen at, one read each; nothing is erased.
std::vector<std::string> Station::LookArgs(const PortRecord& r) const {
  const BatchOptions& o = p_.options;
  std::vector<std::string> args{"identify", "--port", r.port, "--quick-wake", "--quiet", "--stop-bits",
                                std::to_string(o.stopBits)};
  if (o.plain) args.push_back("--plain");
  if (o.useOwnFile) args.insert(args.end(), {"--file", o.file});
  return args;
}

void Station::Idle(std::size_t port) {
  slots_[port].phase = Slot::Phase::kIdle;
  slots_[port].nextLook = Clock::now() + settings_.interval;
}

// A slot whose port cannot be used says why on its line, and is looked at again later. Its radio is gone
// with the cable.
void Station::Unusable(std::size_t port) {
  Idle(port);
  if (!loop_.Stopping()) slots_[port].lastLeft = true;
  PortRecord look;  // the look's own cause line, as a write's is taken
  for (const std::string& line : loop_.ProbeLines(port)) ApplyOutput(look, line);
  if (look.programLine.empty() && !loop_.ProbeLines(port).empty()) look.programLine = loop_.ProbeLines(port).back();
  const std::string why = look.programLine.empty() ? "the port cannot be used" : look.programLine;
  if (!slots_[port].portUnusable || records_[port].waiting != why) Say(port, why);
  records_[port].waiting = why;
  slots_[port].portUnusable = true;
  SetStatus(port, SlotState::kUnusable, why);
}

// A look has ended: no answer is no radio, and the slot looks again later without a word.
void Station::Looked(std::size_t port, const ProcessEnd& end) {
  if (!loop_.Stopping() && end.signal == 0 && (end.exitStatus == kExitPortOpen || end.exitStatus == kExitUsage)) {
    return Unusable(port);
  }
  Idle(port);
  if (slots_[port].portUnusable) {
    slots_[port].portUnusable = false;
    records_[port].waiting = kWaitingForRadio;
    SetStatus(port, SlotState::kWaiting);
  }
  if (loop_.Stopping() || end.signal != 0 || end.exitStatus == kExitCanceled) return;
  // No radio answered: the one last handled was taken off, and one that answers next has been put on.
  if (end.exitStatus == kExitSync) {
    slots_[port].lastLeft = true;
    return;
  }
  // The radio answered the wake-up; its serial, when the look could read it. One whose serial could not
  // be read is taken for the radio last handled, so that a radio failing the same way is not written
  // over and over. A radio the image refuses was read whole (identify ends so with the model's status);
  // its write fails with the model's cause.
  std::string serial;
  for (const std::string& line : loop_.ProbeLines(port)) {
    if (line.starts_with(kSerialLine)) serial = line.substr(kSerialLine.size());
  }
  const bool read = end.exitStatus == kExitOk || end.exitStatus == kExitModel;
  Slot& slot = slots_[port];
  // The same radio is written again only when it failed and was taken off and put back since: once for each
  // time it is put back, never while it stays on.
  const bool again = slot.lastLeft && !slot.lastWritten;
  if (slot.last && (*slot.last == serial || !read) && !again) {
    if (!slot.toldStillThere) {
      slot.toldStillThere = true;
      const std::string who = serial.empty() ? "the radio" : serial;
      Say(port, who + " answers again: " +
                    (slot.lastWritten ? "written already, not written twice"
                                      : "failed here; take it off the slot and put it back, and it is written again"));
    }
    return;
  }
  PortRecord fresh;
  fresh.port = records_[port].port;
  fresh.device = records_[port].device;
  // The serial the look read: the write's record keeps it when the write never reads the radio itself (a
  // cable pulled between the look and the write), so that its failure is the radio's.
  if (read) fresh.radio.serial = serial;
  records_[port] = fresh;
  StartWrite(port);
}

void Station::StartWrite(std::size_t port) {
  slots_[port].phase = Slot::Phase::kWriting;
  SetStatus(port, SlotState::kWriting);
  loop_.StartWrite(port, [this](const PortRecord& r, int reportFd) {
    // The child's advice after a failure is the station's: the radio is written again once put back.
    std::vector<std::string> args = ChildArgsOf(p_.options, r, reportFd);
    args.push_back("--in-station");
    return args;
  });
}

void Station::Written(std::size_t port) {
  PortRecord& r = records_[port];
  if (!loop_.Stopping() && ShouldRetry(r, p_.options.retries)) return StartWrite(port);
  Idle(port);
  for (const PortRecord& gone : r.replaced) Settled(port, gone);
  r.replaced.clear();
  Slot& slot = slots_[port];
  if (!r.tookPlaceOf.empty()) {
    // The radio that answered in the first one's place was not touched: it is written as any new radio,
    // at once, unless the station is stopping.
    slot.last.reset();
    slot.nextLook = Clock::now();
    r.waiting = "another radio answered: looking at it as a new one";
    SetStatus(port, SlotState::kWaiting);
  } else {
    Settled(port, r);
  }
  Counted();
}

// Keeps the record of a radio the slot has done with, counts it and says how it ended.
void Station::Settled(std::size_t port, const PortRecord& r) {
  log::ServiceRecord record = ServiceRecordOf(r, p_.imageVersion, p_.imageSha256);
  record.station = settings_.stationName;
  record.workOrder = settings_.workOrder;
  std::string warning;
  if (!log::AppendToLog(p_.options.log, record, warning)) events_.LogWarning(warning);
  events_.Recorded(records_, port, record, Clock::now());
  const std::string who = r.radio.serial.empty() ? "radio" : r.radio.serial;
  Count(port, r);
  if (r.verdict == Verdict::kInterrupted) {
    records_[port].waiting = "interrupted";
    SetStatus(port, SlotState::kInterrupted);
    return;
  }
  Slot& slot = slots_[port];
  slot.last = r.radio.serial;
  slot.lastWritten = r.verdict == Verdict::kWritten;
  slot.lastLeft = false;
  slot.toldStillThere = false;
  if (slot.lastWritten) {
    Say(port, "PASS " + who + " written in " + MinutesText(r.seconds));
  } else {
    Say(port, "FAIL " + who + " " + FailureClass(r) + ": " + Why(r));
  }
  records_[port].waiting = (slot.lastWritten ? "PASS " : "FAIL ") + who + ", connect the next radio";
  SetStatus(port, slot.lastWritten ? SlotState::kPassed : SlotState::kFailed, slot.lastWritten ? "" : Why(r));
}

void Station::Say(std::size_t port, const std::string& text) { events_.Message(records_, port, text, Clock::now()); }

void Station::SetStatus(std::size_t port, SlotState state, const std::string& why) {
  slots_[port].status = {state, why};
  events_.SlotChanged(records_, port, slots_[port].status, Clock::now());
}

// Takes the radio's count back from where its last write put it, and gives it to this one's end.
void Station::Count(std::size_t port, const PortRecord& r) {
  const std::string key = r.radio.serial.empty() ? "\n" + std::to_string(unread_++) : r.radio.serial;
  const auto shift = [this](const Counting& c, int by) {
    switch (c.verdict) {
      case Verdict::kWritten:
        count_.written += by;
        count_.writtenBySlot[c.port] += by;
        break;
      case Verdict::kInterrupted: count_.interrupted += by; break;
      case Verdict::kFailed:
        count_.failed += by;
        count_.failedBySlot[c.port] += by;
        break;
      case Verdict::kRunning: break;
    }
  };
  const auto [it, first] = counted_.try_emplace(key);
  if (!first) shift(it->second, -1);
  it->second = {port, r.verdict == Verdict::kRunning ? Verdict::kFailed : r.verdict};
  shift(it->second, +1);
}

void Station::Counted() {
  count_.stopping = count_.stopping || loop_.Stopping();
  events_.Counted(records_, count_, Clock::now());
}

}  // namespace shop::batch
