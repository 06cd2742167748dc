// The flash packets byte for byte, and the runs of erase blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "update/flash_commands.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Data is hex text, two digits per byte, and count is given separately so that a case can pass a
// count the packet builder must refuse. The copy is capped at the size of the record's field.
firmware::FirmwareRecord Record(std::int32_t address, std::int32_t count, const std::string& data) {
  firmware::FirmwareRecord r;
  r.address = address;
  r.count = count;
  std::memcpy(r.data, data.data(), std::min(data.size(), sizeof r.data));
  return r;
}

// Cuts the buffer down to the length the builder reports; a length of 0, meaning the record was
// refused, gives an empty vector.
Bytes Packet(const firmware::FirmwareRecord& record) {
  std::array<std::uint8_t, update::kMaxDataRecordSize> out{};
  const std::size_t n = update::BuildDataRecord(record, out);
  return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

// An empty expected value stands for a record that must not be sent. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct RecordCase {
  const char* name;
  firmware::FirmwareRecord record;
  Bytes expected;
};

class DataRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(DataRecordTest, Bytes) { EXPECT_EQ(Packet(GetParam().record), GetParam().expected); }

// A packet is 0x58, three address bytes with the high one first, the count, the data and a sum
// over the data bytes alone: 0x0A + 0x0B = 0x15. In the third case 0xFF + 0x02 = 0x101, of which
// 0x01 is sent.
INSTANTIATE_TEST_SUITE_P(
    Packets, DataRecordTest,
    ::testing::Values(
        RecordCase{"UpperCase", Record(0x004000, 2, "0A0B"), {0x58, 0x00, 0x40, 0x00, 0x02, 0x0A, 0x0B, 0x15}},
        RecordCase{"LowerCaseGivesTheSameBytes", Record(0x004000, 2, "0a0b"),
                   {0x58, 0x00, 0x40, 0x00, 0x02, 0x0A, 0x0B, 0x15}},
        RecordCase{"SumKeepsItsLowEightBits", Record(0x008000, 2, "FF02"), {0x58, 0x00, 0x80, 0x00, 0x02, 0xFF, 0x02, 0x01}},
        RecordCase{"AddressBitsAbove23AreNotSent", Record(0x7F01FF80, 1, "11"), {0x58, 0x01, 0xFF, 0x80, 0x01, 0x11, 0x11}},
        RecordCase{"CountZeroIsNotSent", Record(0x004000, 0, "00"), {}},
        RecordCase{"CountAbove128IsNotSent", Record(0x004000, 129, std::string(258, '0')), {}},
        RecordCase{"NegativeCountIsNotSent", Record(0x004000, -1, "00"), {}}),
    [](const ::testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.name); });

// The largest count accepted: 1 + 3 + 1 + 128 + 1 = 134 bytes. The count 128 goes out as 0x80, and
// the sum happens to be 0x80 as well.
TEST(DataRecord, FullRecordOf128BytesIs134Bytes) {
  std::string data;
  for (int i = 0; i < 128; ++i) data += "01";
  const Bytes packet = Packet(Record(0x01FF80, 128, data));
  ASSERT_EQ(packet.size(), 134u);
  EXPECT_EQ(Bytes(packet.begin(), packet.begin() + 5), (Bytes{0x58, 0x01, 0xFF, 0x80, 0x80}));
  EXPECT_EQ(packet.back(), 0x80) << "128 bytes of 0x01";
}

// The command carries address bits 23 to 8 only, so 0x01FE00 becomes 0x01, 0xFE.
TEST(EraseBlock, CommandsAndRuns) {
  EXPECT_EQ(update::EraseBlockCommand(0x000400), (std::array<std::uint8_t, 3>{0x52, 0x00, 0x04}));
  EXPECT_EQ(update::EraseBlockCommand(0x01FE00), (std::array<std::uint8_t, 3>{0x52, 0x01, 0xFE}));
  EXPECT_EQ(update::kFirstLowBlock.Blocks(), 1);
  EXPECT_EQ(update::kLowBlocks.Blocks(), 30);
  EXPECT_EQ(update::kMainBlocks.Blocks(), 224);
}

// After 0xF3 come the first and last address, three bytes each, then the 16-bit sum. Its two bytes
// differ in both cases, so a swapped order would show.
TEST(AreaCheck, HighAreaWithItsSumHighByteFirst) {
  EXPECT_EQ(update::AreaCheckCommand(0x008000, 0x01FFFF, 0xBEEF),
            (std::array<std::uint8_t, 9>{0xF3, 0x00, 0x80, 0x00, 0x01, 0xFF, 0xFF, 0xBE, 0xEF}));
  EXPECT_EQ(update::AreaCheckCommand(0x000400, 0x003FFF, 0x0102),
            (std::array<std::uint8_t, 9>{0xF3, 0x00, 0x04, 0x00, 0x00, 0x3F, 0xFF, 0x01, 0x02}));
}

}  // namespace
