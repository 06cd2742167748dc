#include "shop/batch/station_count.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "shop/files.h"
#include "shop/log/log_file.h"
#include "shop/log/log_folder.h"
#include "shop/log/service_log.h"

namespace shop::batch {
namespace {

// A radio's outcome of the day: the last of its records, by time.
struct Outcome {
  std::string time;
  bool written = false;
  std::size_t slot = 0;  // index into the slots asked for, or their count for another port
};

class DayTally {
 public:
  DayTally(const std::string& station, const std::vector<std::string>& slots, const std::string& day)
      : station_(station), slots_(slots), day_(day) {}

  void Take(const log::ServiceRecord& r) {
    if (!r.time.starts_with(day_) || r.station != station_) return;
    const bool written = r.result == "written";
    if (!written && r.result != "failed") return;  // interrupted and cancelled radios were left for another try
    const Outcome outcome{r.time, written, SlotOf(r)};
    // A radio written after it failed is one radio, written; one without a serial is a radio of its own.
    if (r.serial.empty()) return unnamed_.push_back(outcome);
    Outcome& last = bySerial_[r.serial];
    if (last.time.empty() || r.time >= last.time) last = outcome;
  }

  DayCount Count(std::size_t unreadable) const {
    DayCount count;
    count.writtenBySlot.assign(slots_.size(), 0);
    count.failedBySlot.assign(slots_.size(), 0);
    count.unreadable = unreadable;
    const auto add = [&](const Outcome& o) {
      ++(o.written ? count.written : count.failed);
      if (o.slot < slots_.size()) ++(o.written ? count.writtenBySlot : count.failedBySlot)[o.slot];
    };
    for (const auto& [serial, outcome] : bySerial_) add(outcome);
    for (const Outcome& outcome : unnamed_) add(outcome);
    return count;
  }

 private:
  // The slot of a record: its port as typed, or the device it led to.
  std::size_t SlotOf(const log::ServiceRecord& r) const {
    const auto named = std::find_if(slots_.begin(), slots_.end(),
                                    [&](const std::string& s) { return s == r.slotName || s == r.slot; });
    return static_cast<std::size_t>(named - slots_.begin());
  }

  const std::string& station_;
  const std::vector<std::string>& slots_;
  const std::string& day_;
  std::map<std::string, Outcome> bySerial_;
  std::vector<Outcome> unnamed_;
};

// Reads one file of the log into the tally; the lines that were no record.
std::size_t ReadFile(const std::filesystem::path& file, bool followLinks, const std::string& day, DayTally& tally) {
  log::Query query;
  query.since = day;
  log::LogScan scan(query, [&](const log::ServiceRecord& r) { tally.Take(r); });
  std::string error;
  if (ReadRegularBlocks(file.string(), followLinks, 1 << 16, [&scan](std::string_view b) { scan.Feed(b); }, error) !=
      ReadProblem::kNone) {
    return 0;
  }
  scan.End();
  return scan.Skipped() + scan.TooLong();
}

}  // namespace

int DayCount::YieldPercent() const {
  const int ended = written + failed;
  // Rounded down, so that a day with one failure never shows 100 %.
  return ended == 0 ? 0 : written * 100 / ended;
}

DayCount CountDay(const std::string& logPath, const std::string& station, const std::vector<std::string>& slots,
                  const std::string& day) {
  DayTally tally(station, slots, day);
  std::size_t unreadable = 0;
  std::error_code ec;
  if (!logPath.empty() && !std::filesystem::is_directory(logPath, ec)) {
    unreadable += ReadFile(logPath, true, day, tally);
  } else if (!logPath.empty()) {
    // Every writer's file of the day's month counts; nothing in a shared folder is read through a link.
    for (const log::LogMonth& month : log::LogMonths(logPath)) {
      if (month.month != day.substr(0, 7)) continue;
      for (const std::filesystem::path& file : month.files) unreadable += ReadFile(file, false, day, tally);
    }
  }
  return tally.Count(unreadable);
}

std::string UtcToday() { return log::UtcNow().substr(0, 10); }

}  // namespace shop::batch
