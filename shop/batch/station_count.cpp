#include "shop/batch/station_count.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "shop/log/log_file.h"
#include "shop/log/service_log.h"

namespace shop::batch {
namespace {

void CountFile(const std::filesystem::path& file, const std::string& station, const std::vector<std::string>& slots,
               const std::string& day, DayCount& count) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  log::Query query;
  query.since = day;
  log::LogScan scan(query, [&](const log::ServiceRecord& r) {
    if (!r.time.starts_with(day) || r.station != station) return;
    const bool written = r.result == "written";
    if (!written && r.result != "failed") return;
    ++(written ? count.written : count.failed);
    const auto slot = std::find(slots.begin(), slots.end(), r.slot);
    if (slot == slots.end()) return;
    ++(written ? count.writtenBySlot : count.failedBySlot)[static_cast<std::size_t>(slot - slots.begin())];
  });
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) scan.Feed({block, static_cast<std::size_t>(in.gcount())});
  scan.End();
  count.unreadable += scan.Skipped() + scan.TooLong();
}

}  // namespace

int DayCount::YieldPercent() const {
  const int ended = written + failed;
  // Rounded down, so that a day with one failure never shows 100 %.
  return ended == 0 ? 0 : written * 100 / ended;
}

DayCount CountDay(const std::string& logPath, const std::string& station, const std::vector<std::string>& slots,
                  const std::string& day) {
  DayCount count;
  count.writtenBySlot.assign(slots.size(), 0);
  count.failedBySlot.assign(slots.size(), 0);
  if (logPath.empty()) return count;
  std::error_code ec;
  if (!std::filesystem::is_directory(logPath, ec)) {
    CountFile(logPath, station, slots, day, count);
    return count;
  }
  for (const auto& entry : std::filesystem::directory_iterator(logPath, ec)) {
    if (entry.path().extension() == ".jsonl" && entry.is_regular_file(ec)) {
      CountFile(entry.path(), station, slots, day, count);
    }
  }
  return count;
}

std::string UtcToday() { return log::UtcNow().substr(0, 10); }

}  // namespace shop::batch
