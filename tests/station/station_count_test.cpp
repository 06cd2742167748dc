// The day's count a station window shows is read back from the service log: every writer's file of a shared
// folder, only the day's records of this station, torn lines passed over.
#include "shop/batch/station_count.h"

#include <gtest/gtest.h>

#include <fstream>

#include "shop/log/service_log.h"
#include "tests/support/temp_dir.h"

namespace {

using shop::batch::CountDay;
using shop::batch::DayCount;

std::string Line(const std::string& time, const std::string& station, const std::string& slot,
                 const std::string& result, const std::string& serial = "") {
  shop::log::ServiceRecord r;
  r.time = time;
  r.station = station;
  r.slot = slot;
  r.result = result;
  r.serial = serial.empty() ? "SN" + time : serial;
  return shop::log::ToLine(r);
}

void Append(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

class StationCountTest : public ::testing::Test {
 protected:
  test_support::TempDir dir_{"station_count"};
  const std::vector<std::string> slots_{"usb-path:1-1", "usb-path:1-2"};
};

TEST_F(StationCountTest, CountsTheDaysRecordsOfThisStationInEveryWritersFile) {
  // Two PCs of one station writing into one shared folder, each into a file of its own, and a file of the
  // earlier layout beside them.
  std::filesystem::create_directory(dir_.Path() / "2027-01");
  Append(dir_.Path() / "2027-01" / "pc1.ana.jsonl", Line("2027-01-03T08:00:00Z", "bench", "usb-path:1-1", "written") +
                                               Line("2027-01-03T08:05:00Z", "bench", "usb-path:1-1", "failed") +
                                               Line("2027-01-02T23:59:59Z", "bench", "usb-path:1-1", "written") +
                                               Line("2027-01-03T09:00:00Z", "other", "usb-path:1-1", "written"));
  Append(dir_.Path() / "2027-01" / "pc2.bob.jsonl", Line("2027-01-03T08:01:00Z", "bench", "usb-path:1-2", "written") +
                                                      Line("2027-01-03T08:02:00Z", "bench", "usb-path:1-2", "interrupted"));
  Append(dir_.Path() / "2027-01.jsonl", Line("2027-01-03T08:03:00Z", "bench", "/dev/ttyS0", "written"));
  Append(dir_.Path() / "notes.txt", Line("2027-01-03T08:00:00Z", "bench", "usb-path:1-1", "written"));
  const DayCount c = CountDay(dir_.Path().string(), "bench", slots_, "2027-01-03");
  EXPECT_EQ(c.written, 3);  // a port no longer a slot still counts for the station
  EXPECT_EQ(c.failed, 1);
  EXPECT_EQ(c.writtenBySlot, (std::vector<int>{1, 1}));
  EXPECT_EQ(c.failedBySlot, (std::vector<int>{1, 0}));
  EXPECT_EQ(c.YieldPercent(), 75);
}

TEST_F(StationCountTest, ARadioCountsOnceByItsLastRecordOfTheDay) {
  std::filesystem::create_directory(dir_.Path() / "2027-01");
  // Failed on one slot, then written on the other by the second PC; another failed twice.
  Append(dir_.Path() / "2027-01" / "pc1.ana.jsonl", Line("2027-01-03T08:00:00Z", "bench", "usb-path:1-1", "failed", "A") +
                                                        Line("2027-01-03T08:10:00Z", "bench", "usb-path:1-1", "failed", "B") +
                                                        Line("2027-01-03T08:20:00Z", "bench", "usb-path:1-1", "failed", "B"));
  Append(dir_.Path() / "2027-01" / "pc2.bob.jsonl", Line("2027-01-03T08:05:00Z", "bench", "usb-path:1-2", "written", "A"));
  const DayCount c = CountDay(dir_.Path().string(), "bench", slots_, "2027-01-03");
  EXPECT_EQ(c.written, 1);
  EXPECT_EQ(c.failed, 1);
  EXPECT_EQ(c.writtenBySlot, (std::vector<int>{0, 1}));
  EXPECT_EQ(c.failedBySlot, (std::vector<int>{1, 0}));
}

TEST_F(StationCountTest, ATornLastLineIsNoRecord) {
  const std::string whole = Line("2027-01-03T08:00:00Z", "bench", "usb-path:1-1", "written");
  const std::string torn = Line("2027-01-03T08:01:00Z", "bench", "usb-path:1-1", "written");
  Append(dir_.Path() / "log.jsonl", whole + torn.substr(0, torn.size() / 2));
  const DayCount c = CountDay((dir_.Path() / "log.jsonl").string(), "bench", slots_, "2027-01-03");
  EXPECT_EQ(c.written, 1);
  EXPECT_EQ(c.unreadable, 1u);
}

TEST_F(StationCountTest, NoLogIsANoughtCount) {
  const DayCount c = CountDay((dir_.Path() / "none.jsonl").string(), "bench", slots_, "2027-01-03");
  EXPECT_EQ(c.written + c.failed, 0);
  EXPECT_EQ(c.writtenBySlot.size(), 2u);
  EXPECT_EQ(c.YieldPercent(), 0);
}

TEST(DayCountTest, YieldIsRoundedDownSoThatAFailureNeverShowsAHundred) {
  DayCount c;
  c.written = 199;
  c.failed = 1;
  EXPECT_EQ(c.YieldPercent(), 99);
}

}  // namespace
