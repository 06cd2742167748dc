// The station's loop: for each slot a look for a radio, then its write, then looks again until another
// radio answers; all children are watched from the one loop that runs a batch.
#include "cli/batch/station.h"

#include <cstdio>
#include <optional>

#include "cli/batch/runner.h"
#include "cli/commands.h"
#include "cli/log/log_file.h"
#include "cli/terminal.h"
#include "cli/time_text.h"

namespace cli::batch {
namespace {

constexpr auto kWaitPause = std::chrono::milliseconds(200);
constexpr std::string_view kSerialLine = "serial: ";

struct Slot {
  enum class Phase { kIdle, kLooking, kWriting };
  Phase phase = Phase::kIdle;
  Clock::time_point nextLook{};
  // The serial of the radio last written or tried ("" when it could not be read); a radio answering with it
  // is the same radio still connected.
  std::optional<std::string> last;
  bool lastWritten = false;
  bool toldStillThere = false;
  bool portUnusable = false;  // the last look could not open the port
};

class Station {
 public:
  Station(const Prepared& p, std::chrono::milliseconds interval, std::vector<PortRecord>& records, LiveView& view)
      : p_(p), interval_(interval), records_(records), view_(view), loop_(records, view), slots_(records.size()) {}

  void Run() {
    const auto now = Clock::now();
    view_.Begin(records_, now);
    for (PortRecord& r : records_) r.waiting = "waiting for a radio";
    Count(now);
    while (!loop_.Stopping() || !loop_.Idle()) {
      if (!loop_.Stopping()) LookWhereDue();
      for (const ChildLoop::Ended& e : loop_.Round(kWaitPause)) {
        if (e.probe) {
          Looked(e.port, e.end);
        } else {
          Written(e.port);
        }
      }
      view_.Tick(records_, Clock::now());
    }
    view_.SetFooter(records_, "", Clock::now());  // the count is printed once, on standard output
    view_.End(records_, Clock::now());
  }

  // Every radio the station handled: written, failed, and stopped in the middle of its write by Ctrl-C.
  std::string CountText() const {
    std::string text = std::to_string(written_) + " written, " + std::to_string(failed_) + " failed";
    return interrupted_ == 0 ? text : text + ", " + std::to_string(interrupted_) + " interrupted";
  }

 private:
  void LookWhereDue() {
    const auto now = Clock::now();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].phase != Slot::Phase::kIdle || now < slots_[i].nextLook) continue;
      slots_[i].phase = Slot::Phase::kLooking;
      if (!loop_.StartProbe(i, LookArgs(records_[i]))) Unusable(i);
    }
  }

  // The same wake-up as a Write, at every speed the radio may listen at, one read each; nothing is erased.
  std::vector<std::string> LookArgs(const PortRecord& r) const {
    const BatchOptions& o = p_.options;
    std::vector<std::string> args{"identify", "--port", r.port, "--quick-wake", "--quiet", "--stop-bits",
                                  std::to_string(o.stopBits)};
    if (o.plain) args.push_back("--plain");
    if (o.useOwnFile) args.insert(args.end(), {"--file", o.file});
    return args;
  }

  void Idle(std::size_t port) {
    slots_[port].phase = Slot::Phase::kIdle;
    slots_[port].nextLook = Clock::now() + interval_;
  }

  // A slot whose port cannot be used says why on its line, and is looked at again later.
  void Unusable(std::size_t port) {
    Idle(port);
    PortRecord look;  // the look's own cause line, as a write's is taken
    for (const std::string& line : loop_.ProbeLines(port)) ApplyOutput(look, line);
    if (look.programLine.empty() && !loop_.ProbeLines(port).empty()) look.programLine = loop_.ProbeLines(port).back();
    const std::string why = look.programLine.empty() ? "the port cannot be used" : look.programLine;
    if (!slots_[port].portUnusable || records_[port].waiting != why) Say(port, why);
    records_[port].waiting = why;
    slots_[port].portUnusable = true;
  }

  // A look has ended: no answer is no radio, and the slot looks again later without a word.
  void Looked(std::size_t port, const ProcessEnd& end) {
    if (!loop_.Stopping() && end.signal == 0 && (end.exitStatus == kExitPortOpen || end.exitStatus == kExitUsage)) {
      return Unusable(port);
    }
    Idle(port);
    if (slots_[port].portUnusable) {
      slots_[port].portUnusable = false;
      records_[port].waiting = "waiting for a radio";
    }
    if (loop_.Stopping() || end.signal != 0 || end.exitStatus == kExitSync || end.exitStatus == kExitCanceled) {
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
    if (slot.last && (*slot.last == serial || !read)) {
      if (!slot.toldStillThere) {
        slot.toldStillThere = true;
        const std::string who = serial.empty() ? "the radio" : serial;
        Say(port, who + " answers again: " +
                      (slot.lastWritten ? "written already, not written twice" : "failed here, not written again"));
      }
      return;
    }
    PortRecord fresh;
    fresh.port = records_[port].port;
    fresh.device = records_[port].device;
    records_[port] = fresh;
    slot.phase = Slot::Phase::kWriting;
    loop_.StartWrite(port, [this](const PortRecord& r, int reportFd) { return ChildArgsOf(p_.options, r, reportFd); });
  }

  void Written(std::size_t port) {
    PortRecord& r = records_[port];
    if (!loop_.Stopping() && ShouldRetry(r, p_.options.retries)) {
      loop_.StartWrite(port, [this](const PortRecord& rec, int reportFd) { return ChildArgsOf(p_.options, rec, reportFd); });
      return;
    }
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
    } else {
      Settled(port, r);
    }
    Count(Clock::now());
  }

  // Keeps the record of a radio the slot has done with, counts it and says how it ended.
  void Settled(std::size_t port, const PortRecord& r) {
    log::ServiceRecord record = ServiceRecordOf(r, p_.imageVersion, p_.imageSha256);
    record.station = log::HostName();
    log::AppendToLog(p_.options.log, record);
    const std::string who = r.radio.serial.empty() ? "radio" : r.radio.serial;
    if (r.verdict == Verdict::kInterrupted) {
      ++interrupted_;
      records_[port].waiting = "interrupted";
      return;
    }
    Slot& slot = slots_[port];
    slot.last = r.radio.serial;
    slot.lastWritten = r.verdict == Verdict::kWritten;
    slot.toldStillThere = false;
    if (slot.lastWritten) {
      ++written_;
      Say(port, "PASS " + who + " written in " + MinutesText(r.seconds));
    } else {
      ++failed_;
      Say(port, "FAIL " + who + " " + FailureClass(r) + ": " + Why(r));
    }
    records_[port].waiting = (slot.lastWritten ? "PASS " : "FAIL ") + who + ", connect the next radio";
  }

  void Say(std::size_t port, const std::string& text) { view_.Message(records_, port, text, Clock::now()); }

  // The running count below the slots; once the station stops it is printed on standard output instead.
  void Count(Clock::time_point now) { view_.SetFooter(records_, loop_.Stopping() ? "" : CountText(), now); }

  const Prepared& p_;
  std::chrono::milliseconds interval_;
  std::vector<PortRecord>& records_;
  LiveView& view_;
  ChildLoop loop_;
  std::vector<Slot> slots_;
  int written_ = 0;
  int failed_ = 0;
  int interrupted_ = 0;
};

}  // namespace

int RunStation(const StationOptions& options) {
  if (!options.batch.yes) {
    std::fprintf(stderr, "hlx520-flash: station needs --yes: it writes every radio without the version question\n");
    return kExitUsage;
  }
  Prepared p;
  if (const int status = Prepare(options.batch, p); status != 0) return status;
  std::fprintf(stderr, "Station: image %s%s on %zu slot%s; Ctrl-C stops\n", p.imageVersion.c_str(),
               !p.options.useOwnFile ? " (embedded)" : (" sha256 " + p.imageSha256.substr(0, 16)).c_str(),
               p.records.size(), p.records.size() == 1 ? "" : "s");
  std::fflush(stderr);
  LiveView view(stderr, IsTerminal(stderr), 0, p.options.quiet);
  Station station(p, options.interval, p.records, view);
  station.Run();
  std::printf("%s\n", station.CountText().c_str());
  std::fflush(stdout);
  return kExitCanceled;
}

}  // namespace cli::batch
