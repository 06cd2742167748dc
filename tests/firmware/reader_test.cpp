// The firmware text reader: S-records and Intel HEX, their failures, and reading never past the text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/firmware/texts.h"

namespace firmware_test {
namespace {

using firmware::FirmwareRecord;
using firmware::RecordList;

// The addresses are left empty for texts that must fail, as they are compared after a successful
// read only.
struct ReadCase {
  const char* name;
  std::string text;
  int result;
  std::vector<std::int32_t> addresses;  // of the records read, when the read succeeds
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReaderTable : public ::testing::TestWithParam<ReadCase> {};

// Result and addresses are checked here; data bytes and checksum characters have tests of their
// own below. What a failed read leaves in the list is not examined.
TEST_P(ReaderTable, ResultAndRecords) {
  const ReadCase& c = GetParam();
  RecordList list;
  EXPECT_EQ(Parse(c.text, list), c.result);
  if (c.result != 0) return;
  std::vector<std::int32_t> addresses;
  for (const auto& r : list) addresses.push_back(r.address);
  EXPECT_EQ(addresses, c.addresses);
}

// The same line with every hexadecimal digit in lower case.
std::string LowerDigits(std::string line) {
  // Starts at index 2 to keep the letter S and the type digit as they are. The cast to unsigned
  // char is needed because std::tolower is undefined for negative values.
  for (std::size_t i = 2; i < line.size(); ++i) line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
  return line;
}

const std::string kOneS2 = S2(0x004000, Ramp(4));
const std::string kSrecText = kS0 + kOneS2 + kS8;

// Addresses are accepted from 1 to 0x0FFFFF, and a data record may hold at most 128 bytes. S1 and
// S3 records make the read fail instead of being skipped, so their data cannot vanish unnoticed.
// The record with byte count 3 has a correct checksum, which leaves the count as the reason for
// refusal: three address bytes and the checksum already need 4. S5, S7 and S8 end the text,
// whereas S9 does not.
INSTANTIATE_TEST_SUITE_P(SRecords, ReaderTable, ::testing::Values(
    ReadCase{"header_data_end", kS0 + S2(0x004000, Ramp(32)) + S2(0x004020, Ramp(16)) + kS8, 0, {0x4000, 0x4020}},
    ReadCase{"s7_and_s5_end_the_text", kS0 + kOneS2 + "S70500000000FA\n", 0, {0x4000}},
    ReadCase{"records_after_s5_are_not_read", kS0 + kOneS2 + "S5030001FB\n" + S2(0x004010, Ramp(4)), 0, {0x4000}},
    ReadCase{"crlf_and_leading_blank_lines", "\n\n  \r\n" + kS0 + "\r\n" + kOneS2 + "\r\n" + kS8 + "\r\n", 0, {0x4000}},
    ReadCase{"lower_case_digits", kS0 + LowerDigits(S2(0x01FE3F, {0x3F, 0xAB})) + kS8, 0, {0x01FE3F}},
    ReadCase{"128_bytes_accepted", kS0 + S2(0x008000, Ramp(128)) + kS8, 0, {0x8000}},
    ReadCase{"129_bytes_rejected", kS0 + S2(0x008000, Ramp(129)) + kS8, 1, {}},
    ReadCase{"address_0_rejected", kS0 + S2(0x000000, Ramp(4)) + kS8, 1, {}},
    ReadCase{"address_0FFFFF_accepted", kS0 + S2(0x0FFFFF, Ramp(1)) + kS8, 0, {0x0FFFFF}},
    ReadCase{"address_100000_rejected", kS0 + S2(0x100000, Ramp(1)) + kS8, 1, {}},
    ReadCase{"checksum_off_by_one", kS0 + S2(0x004000, Ramp(8), 1) + kS8, 1, {}},
    ReadCase{"data_before_header", kOneS2 + kS8, 1, {}},
    ReadCase{"end_before_header", kS8, 1, {}},
    ReadCase{"second_header", kS0 + kOneS2 + kS0 + kS8, 1, {}},
    ReadCase{"s1_data_is_not_dropped", kS0 + SLine('1', 0x4000, Ramp(4), 2) + kS8, 1, {}},
    ReadCase{"s3_data_is_not_dropped", kS0 + SLine('3', 0x4000, Ramp(4), 4) + kS8, 1, {}},
    ReadCase{"s9_is_not_an_end_here", kS0 + kOneS2 + "S9030000FC\n", 1, {}},
    ReadCase{"byte_count_below_4", kS0 + "S2030040BC\n" + kS8, 1, {}},
    ReadCase{"stray_character_between_records", kS0 + kOneS2 + "x" + kS8, 1, {}},
    ReadCase{"no_end_record", kS0 + kOneS2, 1, {}},
    ReadCase{"text_cut_inside_a_record", kS0 + kOneS2.substr(0, 12), 1, {}},
    ReadCase{"text_cut_after_type", kS0 + "S2", 1, {}},
    ReadCase{"neither_S_nor_colon", "hello", 1, {}},
    ReadCase{"empty_text", "", 1, {}},
    ReadCase{"only_blanks", " \n\r\n", 1, {}}),
    CaseName());

// A type 4 record gives the upper 16 address bits and a type 2 record a base times 16: 0x0001 with
// 0x2000 gives 0x12000, and 0x1000 with 0x0010 gives 0x10010. A new base replaces the old one, so
// 0x0800 after 0x0001 leads to 0x8010 and not 0x18010. The highest address is 0x1FFFF, lower than
// for S-records. A base of 0xFFFF would become negative in a signed 32-bit address, and must still
// be refused as too high.
INSTANTIATE_TEST_SUITE_P(IntelHex, ReaderTable, ::testing::Values(
    ReadCase{"first_data_record_is_read", HexLine(0, 0x4000, Ramp(16)) + HexLine(0, 0x4010, Ramp(16)) + kHexEnd, 0,
             {0x4000, 0x4010}},
    ReadCase{"first_extended_address_is_read",
             HexLine(4, 0, {0x00, 0x01}) + HexLine(0, 0x2000, Ramp(4)) + kHexEnd, 0, {0x012000}},
    ReadCase{"first_record_of_own_type_is_a_header", ":0000000A\n" + HexLine(0, 0x4000, Ramp(4)) + kHexEnd, 0, {0x4000}},
    ReadCase{"extended_segment_address", HexLine(2, 0, {0x10, 0x00}) + HexLine(0, 0x0010, Ramp(4)) + kHexEnd, 0,
             {0x010010}},
    ReadCase{"extended_address_replaces_the_base",
             HexLine(4, 0, {0x00, 0x01}) + HexLine(2, 0, {0x08, 0x00}) + HexLine(0, 0x0010, Ramp(4)) + kHexEnd, 0,
             {0x008010}},
    ReadCase{"start_addresses_are_passed_over",
             HexLine(3, 0, Ramp(4)) + HexLine(5, 0, Ramp(4)) + HexLine(0, 0x4000, Ramp(4)) + kHexEnd, 0, {0x4000}},
    ReadCase{"address_1FFFF_accepted", HexLine(4, 0, {0x00, 0x01}) + HexLine(0, 0xFFFF, Ramp(1)) + kHexEnd, 0,
             {0x01FFFF}},
    ReadCase{"address_20000_rejected", HexLine(4, 0, {0x00, 0x02}) + HexLine(0, 0x0000, Ramp(1)) + kHexEnd, 1, {}},
    ReadCase{"high_base_does_not_wrap", HexLine(4, 0, {0xFF, 0xFF}) + HexLine(0, 0x0000, Ramp(1)) + kHexEnd, 1, {}},
    ReadCase{"128_bytes_accepted", HexLine(0, 0x8000, Ramp(128)) + kHexEnd, 0, {0x8000}},
    ReadCase{"129_bytes_rejected", HexLine(0, 0x8000, Ramp(129)) + kHexEnd, 1, {}},
    ReadCase{"data_checksum_verified", HexLine(0, 0x4000, Ramp(4)) + HexLine(0, 0x4004, Ramp(4), 1) + kHexEnd, 1, {}},
    ReadCase{"no_end_record", HexLine(0, 0x4000, Ramp(4)), 1, {}},
    ReadCase{"text_ends_after_extended_address", HexLine(0, 0x4000, Ramp(4)) + ":02000004", 1, {}},
    ReadCase{"text_cut_inside_data", HexLine(0, 0x4000, Ramp(4)) + HexLine(0, 0x4004, Ramp(16)).substr(0, 20), 1, {}},
    ReadCase{"stray_character_between_records", HexLine(0, 0x4000, Ramp(4)) + "#" + kHexEnd, 1, {}}),
    CaseName());

// The digits mix upper and lower case so that any conversion on the way would show. The byte count
// 8 covers three address bytes and the checksum, which leaves 4 data bytes.
TEST(SRecordReader, CopiesCountAddressDataAndChecksumAsTheyStand) {
  RecordList list;
  ASSERT_EQ(Parse(kS0 + "S2080040003fAb01C20a\n" + kS8, list), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].count, 4);
  EXPECT_EQ(list[0].address, 0x004000);
  EXPECT_EQ(std::string(list[0].data, 8), "3fAb01C2");
  EXPECT_EQ(std::string(list[0].checksum, 2), "0a");
  EXPECT_EQ(DataOf(list[0]), (Bytes{0x3F, 0xAB, 0x01, 0xC2}));
}

// Such a character does not cause a refusal by itself; the checksum decides.
TEST(SRecordReader, NonHexCharacterInAFieldCountsAsZero) {
  // "G5" decodes as 0x05; the checksum is computed for that value.
  std::string line = S2(0x004000, {0x05, 0x11});
  // Index 10 is the first data digit, after the type (2 characters), the count (2) and the address
  // (6). It was '0', so the decoded value and the checksum stay the same.
  line[10] = 'G';
  RecordList list;
  ASSERT_EQ(Parse(kS0 + line + kS8, list), 0);
  EXPECT_EQ(DataOf(list.at(0)), (Bytes{0x05, 0x11}));
}

// Each prefix gets its own extractor and list, so nothing carries over from a shorter one.
TEST(SRecordReader, NeverReadsPastTheEndOfTheText) {
  // Every prefix of a valid text is read without touching a byte beyond it (the extractor holds the text in
  // an exact-size heap block, so a sanitizer build sees any overrun); only prefixes that reach the end
  // record's type succeed.
  const std::string body = kS0 + S2(0x004000, Ramp(32));
  const std::string text = body + kS8;
  for (std::size_t length = 0; length <= text.size(); ++length) {
    // Allocated at exactly the prefix length and without a terminating zero, so a reader that
    // relied on one would run out of the block. Length 0 is included.
    auto copy = std::make_unique<char[]>(length);
    std::memcpy(copy.get(), text.data(), length);
    firmware::CFileExtractor extractor;
    extractor.SetText(copy.get(), static_cast<std::int32_t>(length));
    RecordList list;
    // Two characters after the body are enough, the letter S and the type 8; the rest of the end
    // record is not required. With just the S present the result is still 1.
    EXPECT_EQ(extractor.ParseRecords(list), length >= body.size() + 2 ? 0 : 1) << "prefix of " << length;
  }
}

// Type 6 stands after a data record here, so it cannot pass as a header. The unknown file notice
// must come exactly once and must not be joined by the one for an invalid image.
TEST(IntelHexReader, UnknownRecordTypeShowsFileUnknown) {
  RecordList list;
  CountedNotices notices;
  EXPECT_EQ(Parse(HexLine(0, 0x4000, Ramp(4)) + HexLine(6, 0, {}) + kHexEnd, list, &notices), 1);
  EXPECT_EQ(notices.unknownFile, 1);
  EXPECT_EQ(notices.invalidImage, 0);
  // Without anyone to show it, the reader still refuses the text.
  EXPECT_EQ(Parse(HexLine(0, 0x4000, Ramp(4)) + HexLine(6, 0, {}) + kHexEnd, list), 1);
}

// An unfamiliar type is tolerated in the first record, here 0x0A and without a checksum; the same
// kind of surprise later in the text is an error, as the test above shows.
TEST(IntelHexReader, HeaderOfOwnTypeShowsNoBox) {
  RecordList list;
  CountedNotices notices;
  EXPECT_EQ(Parse(":0000000A\n" + HexLine(0, 0x4000, Ramp(4)) + kHexEnd, list, &notices), 0);
  EXPECT_EQ(notices.unknownFile, 0);
}

// The lower-case characters must be stored unchanged. The checksum is the two's complement of the
// sum: the bytes before it add up to 0x1C1, and 0x100 - 0xC1 = 0x3F.
TEST(IntelHexReader, KeepsDataAndChecksumCharacters) {
  RecordList list;
  ASSERT_EQ(Parse(":040010003fab01c23f\n" + kHexEnd, list), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].address, 0x0010);
  EXPECT_EQ(std::string(list[0].data, 8), "3fab01c2");
  EXPECT_EQ(std::string(list[0].checksum, 2), "3f");
}

}  // namespace
}  // namespace firmware_test
