// Packing an area's parsed records into transfer records.
#include <gtest/gtest.h>

#include "tests/firmware/texts.h"

namespace firmware_test {
namespace {

using firmware::RecordList;

// Describes a record by place and length alone, so that expected layouts can be compared without
// their bytes. The defaulted comparison needs C++20 and is what EXPECT_EQ uses on the vectors.
struct Span {
  std::int32_t address;
  std::int32_t count;
  bool operator==(const Span&) const = default;
};
// Lets a failed comparison print addresses in hexadecimal; the stream is set back to decimal
// before the count, and stays so.
std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << std::hex << "{0x" << s.address << ", " << std::dec << s.count << "}";
}

struct PackCase {
  const char* name;
  std::vector<Span> input;  // parsed records, filled with distinct bytes
  int result;
  std::vector<Span> output;  // transfer records, when packing succeeds
};
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

// Parsed records whose bytes differ from 0xFF and from their neighbours', so that every misplaced byte shows.
RecordList Input(const std::vector<Span>& spans) {
  // The counter runs on from one record to the next, so overlapping records carry different bytes
  // for the same address. It goes from 1 to 0xFE and back to 1, since 0xFE % 0xFE + 1 = 1, and
  // thus avoids zero as well as 0xFF.
  RecordList list;
  std::uint8_t next = 1;
  for (const Span& s : spans) {
    Bytes data(static_cast<std::size_t>(s.count));
    for (auto& b : data) {
      b = next;
      next = static_cast<std::uint8_t>(next % 0xFE + 1);
    }
    list.push_back(Record(s.address, data));
  }
  return list;
}

std::vector<Span> Spans(const RecordList& list) {
  std::vector<Span> spans;
  for (const auto& r : list) spans.push_back({r.address, r.count});
  return spans;
}

// The end is exclusive and the last span is not shortened, so the size should divide the range:
// 0x8000 to 0x9000 in steps of 32 gives 128 spans.
std::vector<Span> Contiguous(std::int32_t start, std::int32_t end, std::int32_t size) {
  std::vector<Span> spans;
  for (std::int32_t a = start; a < end; a += size) spans.push_back({a, size});
  return spans;
}

class PackTable : public ::testing::TestWithParam<PackCase> {};

// The layout is compared first, then the bytes in both directions. After an expected refusal the
// transfer list is not looked at, so these cases promise nothing about its content.
TEST_P(PackTable, TransferRecords) {
  const PackCase& c = GetParam();
  const RecordList parsed = Input(c.input);
  RecordList transfer;
  firmware::CFileExtractor extractor;
  ASSERT_EQ(extractor.PackArea(parsed, transfer), c.result);
  if (c.result != 0) return;
  EXPECT_EQ(Spans(transfer), c.output);

  // Every transfer record is well formed, in order, and holds the file's bytes or 0xFF.
  const auto source = Flatten(parsed);
  const auto packed = Flatten(transfer);
  // Starting at -1 lets the first record begin anywhere. Afterwards a record may start exactly
  // where the previous one ended, but not before it.
  std::int32_t end = -1;
  for (const auto& r : transfer) {
    EXPECT_EQ(r.address % 2, 0);
    EXPECT_EQ(r.count % 4, 0);
    EXPECT_LE(r.count, 128);
    EXPECT_GE(r.address, end);
    end = r.address + r.count;
  }
  // Catches wrong and invented bytes: an address the input does not carry must hold 0xFF.
  for (const auto& [address, byte] : packed) {
    const auto it = source.find(address);
    EXPECT_EQ(byte, it == source.end() ? 0xFF : it->second) << std::hex << "at 0x" << address;
  }
  // The loop above cannot see a byte that was dropped, because it walks through the packed
  // addresses; this one walks through the input's.
  for (const auto& [address, byte] : source) EXPECT_TRUE(packed.count(address)) << std::hex << "lost 0x" << address;
}

std::vector<Span> Full128(std::int32_t start, std::int32_t end) { return Contiguous(start, end, 128); }

// A record is filled to a multiple of 4, with bytes of the next record where that is near enough.
// In the case completing 36, the open record ends at 0x401E; three 0xFF reach 0x4021, three bytes
// of the next record make 36, and its other 28 start at 0x4024. An odd start gets one 0xFF in
// front, so 128 bytes at 0x4001 become 129: one full record and a single byte padded to 4 at
// 0x4080. Padding 125 bytes at 0x13F80 would end at 0x14000, which is refused, while 123 bytes end
// at 0x13FFC.
INSTANTIATE_TEST_SUITE_P(Areas, PackTable, ::testing::Values(
    PackCase{"records_of_32_make_records_of_128", Contiguous(0x8000, 0x9000, 32), 0, Full128(0x8000, 0x9000)},
    PackCase{"records_of_16_make_the_same", Contiguous(0x8000, 0x9000, 16), 0, Full128(0x8000, 0x9000)},
    PackCase{"uneven_records_make_the_same", {{0x8000, 40}, {0x8028, 100}, {0x808C, 116}}, 0,
             {{0x8000, 128}, {0x8080, 128}}},
    PackCase{"40_then_100_leaves_12_open", {{0x4000, 40}, {0x4028, 100}}, 0, {{0x4000, 128}, {0x4080, 12}}},
    PackCase{"hole_of_2_is_filled", {{0x4000, 30}, {0x4020, 32}}, 0, {{0x4000, 32}, {0x4020, 32}}},
    PackCase{"odd_record_after_hole_completes_36", {{0x4000, 30}, {0x4021, 31}}, 0, {{0x4000, 36}, {0x4024, 28}}},
    PackCase{"far_record_pads_to_4", {{0x4000, 30}, {0x5000, 32}}, 0, {{0x4000, 32}, {0x5000, 32}}},
    PackCase{"far_record_after_multiple_of_4", {{0x4000, 32}, {0x5000, 32}}, 0, {{0x4000, 32}, {0x5000, 32}}},
    PackCase{"odd_first_record_gets_leading_ff", {{0x4001, 31}}, 0, {{0x4000, 32}}},
    PackCase{"last_record_padded", {{0x4000, 30}}, 0, {{0x4000, 32}}},
    PackCase{"empty_area", {}, 0, {}},
    PackCase{"later_record_wins_an_overlap", {{0x4000, 32}, {0x4010, 32}}, 0, {{0x4000, 16}, {0x4010, 32}}},
    PackCase{"completion_from_the_following_record", {{0x4000, 30}, {0x4021, 1}, {0x4022, 4}}, 0,
             {{0x4000, 36}, {0x4024, 4}}},
    PackCase{"too_short_records_before_a_hole", {{0x4000, 30}, {0x4021, 1}, {0x4022, 1}, {0x4030, 4}}, 0,
             {{0x4000, 36}, {0x4030, 4}}},
    PackCase{"record_without_data_is_passed_over", {{0x4000, 4}, {0x4004, 0}, {0x4004, 4}}, 0, {{0x4000, 8}}},
    PackCase{"odd_record_of_128_is_split", {{0x4001, 128}}, 0, {{0x4000, 128}, {0x4080, 4}}},
    PackCase{"odd_records_of_128_in_a_row", {{0x4001, 128}, {0x4081, 128}}, 0,
             {{0x4000, 128}, {0x4080, 128}, {0x4100, 4}}},
    PackCase{"padding_below_limit", {{0x13F80, 123}}, 0, {{0x13F80, 124}}},
    // Refusals: each would write a byte twice, out of order, or drop it.
    PackCase{"padding_reaches_limit", {{0x13F80, 125}}, 1, {}},
    PackCase{"overlap_ending_inside_open_record", {{0x4000, 32}, {0x4008, 4}}, 1, {}},
    PackCase{"record_before_the_open_one", {{0x4100, 32}, {0x4000, 32}}, 1, {}},
    PackCase{"record_at_the_open_ones_address", {{0x4000, 32}, {0x4000, 32}}, 1, {}},
    PackCase{"record_back_into_emitted_record", {{0x4000, 128}, {0x4010, 8}}, 1, {}},
    PackCase{"fill_would_cover_a_file_byte", {{0x4000, 30}, {0x4021, 1}, {0x4022, 1}, {0x4023, 4}}, 1, {}}),
    CaseName());

// Checks the stored text itself: a record holds two hexadecimal characters for each byte, so the
// added byte and three data bytes fill 8 characters.
TEST(PackArea, OddFirstRecordStartsWithFF) {
  RecordList transfer;
  firmware::CFileExtractor extractor;
  ASSERT_EQ(extractor.PackArea({Record(0x4001, {0x11, 0x22, 0x33})}, transfer), 0);
  // An assertion that stops the test, because the next line reads element 0.
  ASSERT_EQ(transfer.size(), 1u);
  EXPECT_EQ(std::string(transfer[0].data, 8), "FF112233");
}

// Packing does not clear the list it is given: the record already there and the new one make two.
// A caller that wants one area alone must pass an empty list.
TEST(PackArea, AppendsToTheTransferList) {
  RecordList transfer = {Record(0x100, Ramp(4))};
  firmware::CFileExtractor extractor;
  ASSERT_EQ(extractor.PackArea({Record(0x4000, Ramp(4))}, transfer), 0);
  EXPECT_EQ(transfer.size(), 2u);
}

}  // namespace
}  // namespace firmware_test
