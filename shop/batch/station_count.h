// A station's count of the day, taken from the service log rather than kept in memory: a window that
// crashed or was restarted, and a second PC writing into the same shared log folder, count the same
// radios, as each of them is one record.
#pragma once
#include <string>
#include <vector>

namespace shop::batch {

struct DayCount {
  int written = 0;
  int failed = 0;  // interrupted writes are neither: the radio was left for another try
  std::vector<int> writtenBySlot;  // in the order of the slots asked for; records of other ports are left out
  std::vector<int> failedBySlot;
  std::size_t unreadable = 0;  // lines of the files read that were no record (a torn last line among them)

  // Written out of everything that ended, in whole percent; none when nothing ended.
  int YieldPercent() const;
};

// The radios of `day` ("2027-01-03", the UTC date the records carry) that `station` wrote or failed, in the log
// at `logPath`: a file, or a folder whose every writer's file of the day's month is read, so that each PC's
// records count. A radio counts once, by its last record of the day. slots are the ports as the station
// was given them.
DayCount CountDay(const std::string& logPath, const std::string& station, const std::vector<std::string>& slots,
                  const std::string& day);

// Today's UTC date as the records write it.
std::string UtcToday();

}  // namespace shop::batch
