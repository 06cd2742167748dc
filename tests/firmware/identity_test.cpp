// Identity, version text, boot identity and area sums of a packed image.
#include <gtest/gtest.h>

#include <cstring>

#include "firmware/image_layout.h"
#include "tests/firmware/texts.h"

namespace firmware_test {
namespace {

using firmware::RecordList;

// The identification block as an image carries it: text, zero byte, 16 further bytes, version.
Bytes IdentityBlock(const char* version = "E1.00.00", std::size_t length = 128) {
  // The filler 0x5A is neither zero, '-' nor 0xFF, so bytes 32 to 47 cannot be mistaken for
  // cleared, untouched or erased ones in these tests.
  Bytes block(128, 0x5A);
  std::memcpy(block.data(), firmware::kIdentityText, firmware::kIdentityLength);
  std::memcpy(block.data() + 48, version, 8);
  // The version occupies bytes 48 to 55, so a length of 48 cuts the block off just before it. A
  // length above 128 would append zero bytes instead of filler.
  block.resize(length);
  return block;
}

struct IdentityCase {
  const char* name;
  RecordList high;
  int result;
  std::string version;  // 8 bytes expected in the version cell (which starts as "--------")
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

// Overwrites bytes in place and never lengthens the block, so offset plus the number of new bytes
// must stay within its size. The block is taken by value, which leaves the caller's copy
// unchanged.
Bytes With(Bytes block, std::size_t offset, Bytes bytes) {
  std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
  return block;
}

// Built from a count because a literal of zero characters would be read as a C string and give an
// empty one.
const std::string kZeros(8, '\0');

class IdentityTable : public ::testing::TestWithParam<IdentityCase> {};

// Filling the cell with dashes first separates three outcomes: a copied version, a cell cleared to
// zeros, and a cell the call never wrote. A refused identity must leave the dashes.
TEST_P(IdentityTable, CheckIdentity) {
  const IdentityCase& c = GetParam();
  char version[8];
  std::memset(version, '-', sizeof version);
  firmware::CFileExtractor extractor;
  EXPECT_EQ(extractor.CheckIdentity(c.high, version), c.result);
  // The cell has no terminating zero, so the length is given explicitly.
  EXPECT_EQ(std::string(version, 8), c.version);
}

// Result 0 does not imply a version: the pair 0xFF 0x07 at offset 40 lies before the version at
// 48, so the identity is accepted and the cell becomes zeros, just as for a 48-byte record. In the
// case with two blocks, the one at 0x1FD80 is passed over although its text is valid, and the one
// at 0x1FE80 supplies V1.02.03.
INSTANTIATE_TEST_SUITE_P(HighArea, IdentityTable, ::testing::Values(
    IdentityCase{"accepted_with_version", {Record(0x8000, Ramp(128)), Record(0x1FE00, IdentityBlock())}, 0, "E1.00.00"},
    IdentityCase{"space_instead_of_zero_byte", {Record(0x1FE00, With(IdentityBlock(), 31, {' '}))}, 1, "--------"},
    IdentityCase{"different_text", {Record(0x1FE00, With(IdentityBlock(), 0, {'X'}))}, 1, "--------"},
    IdentityCase{"ff_07_ends_the_block", {Record(0x1FE00, With(IdentityBlock(), 40, {0xFF, 0x07}))}, 0, kZeros},
    IdentityCase{"record_of_48_bytes", {Record(0x1FE00, IdentityBlock("E1.00.00", 48))}, 0, kZeros},
    IdentityCase{"first_record_at_or_above_decides",
                 {Record(0x1FD80, IdentityBlock("V9.99.99")), Record(0x1FE80, IdentityBlock("V1.02.03"))}, 0, "V1.02.03"},
    IdentityCase{"identification_missing", {Record(0x8000, IdentityBlock())}, 1, "--------"},
    IdentityCase{"empty_high_area", {}, 1, "--------"}),
    CaseName());

// The ramp in the second record starts at 0x10, so its byte 32 holds 0x10 + 32 = 0x30. The record
// at 0x3E80 comes first and must be skipped.
TEST(ReadBootId, CopiesBytes32To47OfTheRecordAt3F00) {
  std::uint8_t bootId[16] = {};
  firmware::CFileExtractor extractor;
  ASSERT_EQ(extractor.ReadBootId({Record(0x3E80, Ramp(128)), Record(0x3F00, Ramp(128, 0x10))}, bootId), 0);
  EXPECT_EQ(Bytes(bootId, bootId + 16), Ramp(16, 0x30));
}

// The 0xAA fill proves that the zeros at the end are written by the call and were not there
// before.
TEST(ReadBootId, ShortRecordGivesZeroBytes) {
  std::uint8_t bootId[16];
  std::memset(bootId, 0xAA, sizeof bootId);
  firmware::CFileExtractor extractor;
  ASSERT_EQ(extractor.ReadBootId({Record(0x3F00, Ramp(40, 1))}, bootId), 0);
  // Of the 40 bytes, numbers 32 to 39 exist and hold 33 to 40; the remaining 8 of the 16 are
  // expected as zero.
  Bytes expected = Ramp(8, 33);
  expected.resize(16, 0);
  EXPECT_EQ(Bytes(bootId, bootId + 16), expected);
}

// A missing record is no error: the result is 0 and the buffer keeps its content. Both calls share
// one buffer, so the last check covers the list without a match and the empty list.
TEST(ReadBootId, MissingRecordLeavesTheIdentity) {
  std::uint8_t bootId[16];
  std::memset(bootId, 0xAA, sizeof bootId);
  firmware::CFileExtractor extractor;
  EXPECT_EQ(extractor.ReadBootId({Record(0x0400, Ramp(128))}, bootId), 0);
  EXPECT_EQ(extractor.ReadBootId({}, bootId), 0);
  EXPECT_EQ(Bytes(bootId, bootId + 16), Bytes(16, 0xAA));
}

// The order of the list matters here: the record at 0x3F00 is present, but one at 0x4000 stands
// before it, and the call returns 1.
TEST(ReadBootId, MiddleAreaRecordFirstIsRefused) {
  std::uint8_t bootId[16] = {};
  firmware::CFileExtractor extractor;
  EXPECT_EQ(extractor.ReadBootId({Record(0x4000, Ramp(128)), Record(0x3F00, Ramp(128))}, bootId), 1);
}

// The end address is inclusive. The expected sum is kept to 16 bits and counts addresses without a
// record as 0xFF: 0x4000 to 0x7FFF is 0x4000 bytes, and 0x4000 * 0xFF = 0x3FC000, which leaves
// 0xC000.
struct SumCase {
  const char* name;
  RecordList list;
  std::int32_t start, end;
  std::uint16_t sum;
};
void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }
class SumTable : public ::testing::TestWithParam<SumCase> {};

// The sum starts at 0x1234 to show that the call replaces the old value and does not add to it.
TEST_P(SumTable, AreaSum) {
  const SumCase& c = GetParam();
  std::uint16_t sum = 0x1234;
  firmware::CFileExtractor extractor;
  EXPECT_EQ(extractor.AreaSum(c.list, sum, c.start, c.end), 0);
  EXPECT_EQ(sum, c.sum);
}

// Four bytes 1, 2, 3, 4 replace four 0xFF: 0xC000 - 0x3FC + 10 = 0xBC0E, wherever they lie in the
// area. In the last case the record at 0x7FFC runs four bytes past the end; just four 0xFF are
// taken away, yet all eight ones are added.
INSTANTIATE_TEST_SUITE_P(Sums, SumTable, ::testing::Values(
    SumCase{"empty_middle", {}, 0x4000, 0x7FFF, 0xC000},
    SumCase{"empty_low", {}, 0x0400, 0x3FFF, 0xC400},
    SumCase{"empty_high", {}, 0x8000, 0x1FFFF, 0x8000},
    SumCase{"four_bytes_at_start", {Record(0x4000, {1, 2, 3, 4})}, 0x4000, 0x7FFF, 0xBC0E},
    SumCase{"four_bytes_inside", {Record(0x4010, {1, 2, 3, 4})}, 0x4000, 0x7FFF, 0xBC0E},
    SumCase{"two_records_with_hole", {Record(0x4000, {1, 2, 3, 4}), Record(0x4010, {0, 0, 0, 0})}, 0x4000, 0x7FFF,
            0xB812},
    SumCase{"bytes_beyond_end_count", {Record(0x7FFC, {1, 1, 1, 1, 1, 1, 1, 1})}, 0x4000, 0x7FFF,
            static_cast<std::uint16_t>(0xC000 - 4 * 0xFF + 8)}),
    CaseName());

}  // namespace
}  // namespace firmware_test
