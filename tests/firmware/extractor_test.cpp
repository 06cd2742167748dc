// Obtaining the text (own file, embedded resource), unscrambling, and building the three areas.
#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include "build_settings.h"
#include "firmware/image_check.h"
#include "firmware/image_layout.h"
#include "resources/resources.h"
#include "tests/firmware/texts.h"
#include "tests/support/temp_file.h"

namespace firmware_test {
namespace {

using firmware::CFileExtractor;
using firmware::RecordList;

// XOR-style scrambling over zero bytes leaves the key stream itself. The stream is made of 16-bit
// words stored low byte first: the first word is the key and each later one adds the step,
// wrapping at 16 bits. Five bytes use two whole words and only the low half of the third, so an
// odd length is covered too.
TEST(Descramble, ZerosRevealTheKeySequence) {
  char buffer[5] = {};
  CFileExtractor::Descramble(buffer, 5);
  const std::uint16_t k0 = hlx520::build::kScrambleKey;
  const auto k1 = static_cast<std::uint16_t>(k0 + hlx520::build::kScrambleStep);
  const auto k2 = static_cast<std::uint16_t>(k1 + hlx520::build::kScrambleStep);
  const Bytes expected = {static_cast<std::uint8_t>(k0), static_cast<std::uint8_t>(k0 >> 8),
                          static_cast<std::uint8_t>(k1), static_cast<std::uint8_t>(k1 >> 8),
                          static_cast<std::uint8_t>(k2)};
  EXPECT_EQ(Bytes(buffer, buffer + 5), expected);
}

// The same call both scrambles and unscrambles, which EmbeddedText below relies on to make its
// resource. The key sequence has to restart with each call, or the second pass would not undo the
// first.
TEST(Descramble, TwiceGivesTheTextBackForEvenAndOddLengths) {
  const std::string text = kS0 + S2(0x4000, Ramp(32)) + kS8;
  for (std::int32_t length : {0, 1, 2, 3, 64, 65, static_cast<std::int32_t>(text.size())}) {
    std::string copy = text;
    CFileExtractor::Descramble(copy.data(), length);
    // A length of 0 changes nothing, and a length of 1 uses only the low byte of the key, which
    // would leave the text as it was if that byte were zero. A difference is therefore demanded
    // from 2 bytes on.
    if (length > 1) {
      EXPECT_NE(copy, text) << length;
    }
    CFileExtractor::Descramble(copy.data(), length);
    EXPECT_EQ(copy, text) << length;
  }
}

TEST(Descramble, TouchesNoByteBeyondTheLength) {
  std::string buffer = "abcdefgh";
  CFileExtractor::Descramble(buffer.data(), 3);
  EXPECT_EQ(buffer.substr(3), "defgh");
  // Zero and negative lengths must change nothing: the last call undoes the first only if the two
  // between them left the buffer alone.
  CFileExtractor::Descramble(buffer.data(), 0);
  CFileExtractor::Descramble(buffer.data(), -4);
  CFileExtractor::Descramble(buffer.data(), 3);
  EXPECT_EQ(buffer, "abcdefgh");
}

// A small valid image: boot identity, middle area data, identification block with a version.
std::string ValidImage(const char* version = "E1.00.00") {
  // The identification block is 128 spaces with the identity text at its start and the version at
  // offset 48. Exactly 8 characters of the version are copied, so a shorter argument would be read
  // past its end.
  Bytes id(128, 0x20);
  std::copy_n(firmware::kIdentityText, firmware::kIdentityLength, id.begin());
  std::copy_n(version, 8, id.begin() + 48);
  std::string text = kS0;
  // Four adjoining 32-byte records cover 0x3F00 to 0x3F7F, each ramp seeded with the low byte of
  // its address. Packing joins them, which is why the tests expect a single low record; the four
  // records of the identification block likewise become one high record.
  for (std::uint32_t a = 0x3F00; a < 0x3F80; a += 32) text += S2(a, Ramp(32, static_cast<std::uint8_t>(a)));
  text += S2(0x4000, Ramp(32));
  for (std::uint32_t a = 0; a < 128; a += 32) {
    text += S2(0x1FE00 + a, Bytes(id.begin() + a, id.begin() + a + 32));
  }
  return text + kS8;
}

// Registers `text` scrambled as the embedded firmware for the life of the object.
class EmbeddedText {
 public:
  explicit EmbeddedText(const std::string& text) : bytes_(text.begin(), text.end()) {
    // Scrambling must come before the snapshot and the registration, since the resource has to
    // hold scrambled bytes. The optional lets the registration wait until then.
    CFileExtractor::Descramble(reinterpret_cast<char*>(bytes_.data()), static_cast<std::int32_t>(bytes_.size()));
    scrambled_ = bytes_;
    registration_.emplace(firmware::kFirmwareResourceType, firmware::kFirmwareResourceId,
                          res::ResourceBytes(bytes_.data(), bytes_.size()));
  }
  // Unscrambling in place would show here as a difference from the snapshot, and a second load
  // from the same resource would then read garbled text.
  bool Untouched() const { return bytes_ == scrambled_; }

 private:
  std::vector<unsigned char> bytes_, scrambled_;
  // Declared last so that it is destroyed first, while the bytes it was given still exist.
  std::optional<res::ResourceRegistration> registration_;
};

TEST(EmbeddedImage, LoadsUnscrambledAndLeavesTheResourceAsItWas) {
  // The blank lines in front check that reading skips them before the first record.
  EmbeddedText embedded("\n \n" + ValidImage());
  RecordList mid, high, low;
  CFileExtractor extractor;
  ASSERT_EQ(extractor.LoadImage(mid, high, low, "/ignored/path", false), 0);
  EXPECT_EQ(mid.size(), 1u);
  EXPECT_EQ(high.size(), 1u);
  EXPECT_EQ(low.size(), 1u);
  EXPECT_TRUE(embedded.Untouched());
}

TEST(EmbeddedImage, MissingResourceFailsAndLeavesTheLists) {
  res::ResourceHider hidden(firmware::kFirmwareResourceType, firmware::kFirmwareResourceId);
  // The record put in beforehand tells a list left alone (size 1) from one that was emptied (size
  // 0). A source that cannot be obtained leaves the lists; text that was obtained but cannot be
  // read empties them, as UnreadableTextEmptiesTheLists shows.
  RecordList mid = {Record(0x4000, Ramp(4))}, high, low;
  CFileExtractor extractor;
  EXPECT_EQ(extractor.LoadImage(mid, high, low, "", false), 1);
  EXPECT_EQ(mid.size(), 1u);
}

class OwnFile : public ::testing::Test {
 protected:
  const std::string& Write(const std::string& text) { return file_.Write(text); }
  test_support::TempFile file_{"hlx520_fw_test"};
  // Bound to file_'s path, so it must stay declared after file_.
  const std::string& path_ = file_.Path();
};

TEST_F(OwnFile, LoadsTheDesignersFile) {
  RecordList mid, high, low;
  CFileExtractor extractor;
  ASSERT_EQ(extractor.LoadImage(mid, high, low, Write(ValidImage()), true), 0);
  EXPECT_EQ(mid.size(), 1u);
}

TEST_F(OwnFile, MissingFileFailsAndLeavesTheLists) {
  RecordList mid = {Record(0x4000, Ramp(4))}, high, low;
  CFileExtractor extractor;
  EXPECT_EQ(extractor.LoadImage(mid, high, low, path_ + ".none", true), 1);
  EXPECT_EQ(mid.size(), 1u);
}

TEST_F(OwnFile, UnreadableTextEmptiesTheLists) {
  RecordList mid = {Record(0x4000, Ramp(4))}, high, low;
  CFileExtractor extractor;
  // The text has no S8 end record, so it is refused although its one data record is well formed.
  EXPECT_EQ(extractor.LoadImage(mid, high, low, Write(kS0 + S2(0x4000, Ramp(4))), true), 1);
  EXPECT_TRUE(mid.empty());
}

TEST_F(OwnFile, FileLargerThanTheBoundIsRefusedUnread) {
  std::string text = ValidImage();
  // Newlines after the end record pad the file to the bound without changing what it means, so
  // size alone decides between the two loads.
  text.resize(static_cast<std::size_t>(CFileExtractor::kMaxOwnFileBytes), '\n');
  RecordList mid, high, low;
  CFileExtractor extractor;
  EXPECT_EQ(extractor.LoadImage(mid, high, low, Write(text), true), 0) << "exactly the bound is read";
  mid = {Record(0x4000, Ramp(4))};
  EXPECT_EQ(extractor.LoadImage(mid, high, low, Write(text + "\n"), true), 1);
  EXPECT_EQ(mid.size(), 1u) << "the lists stay as they were: nothing was read";
}

// Building the areas keeps only what packing can use while reading; the result must be what reading
// every record first and then packing each area gives.
RecordList Reference(const std::string& text, int& result) {
  CFileExtractor reader;
  reader.SetText(text.data(), static_cast<std::int32_t>(text.size()));
  RecordList all, areas[3], packed;
  result = reader.ParseRecords(all);
  if (result != 0) return packed;
  // Area a runs from starts[a] up to but not including starts[a + 1]. kHighEnd is the last address
  // inside the high area, hence the + 1. A record that matches no area is dropped.
  const std::int32_t starts[4] = {firmware::kLowStart, firmware::kMidStart, firmware::kHighStart, firmware::kHighEnd + 1};
  for (const auto& r : all) {
    for (int a = 0; a < 3; ++a) {
      if (r.address >= starts[a] && r.address < starts[a + 1]) areas[a].push_back(r);
    }
  }
  for (const auto& area : areas) {
    // A new packer for each area keeps fill or position from carrying over from the one before.
    // The results gather in packed in the order low, middle, high.
    CFileExtractor packer;
    if ((result = packer.PackArea(area, packed)) != 0) return packed;
  }
  return packed;
}

TEST(BuildAreas, SameAsReadingEveryRecordFirst) {
  const Bytes none;
  const std::string texts[] = {
      // Records without data between records that close with a fill, in runs and alone.
      kS0 + S2(0x4000, Ramp(2)) + S2(0x4010, none) + S2(0x4011, none) + S2(0x4002, Ramp(6)) + S2(0x4020, Ramp(3)) +
          S2(0x4023, none) + S2(0x4023, Ramp(5)) + kS8,
      // Records outside the areas among those inside, before and after each area.
      kS0 + S2(0x000100, Ramp(8)) + S2(0x0400, Ramp(16)) + S2(0x020000, Ramp(16)) + S2(0x0410, Ramp(4)) +
          S2(0x08000, Ramp(30)) + S2(0x0F0000, none) + S2(0x0801E, Ramp(2)) + kS8,
      // A record without data stands between a closing record and the one that would have completed it,
      // so the fill is 0xFF and the next record reaches back into it: refused. Without it, packed.
      kS0 + S2(0x4000, Ramp(1)) + S2(0x4002, Ramp(1)) + S2(0x4010, none) + S2(0x4003, Ramp(2)) + kS8,
      kS0 + S2(0x4000, Ramp(1)) + S2(0x4002, Ramp(1)) + S2(0x4003, Ramp(2)) + kS8,
      // Out of order: refused either way.
      kS0 + S2(0x4010, Ramp(4)) + S2(0x4000, Ramp(4)) + kS8,
  };
  for (const std::string& text : texts) {
    int expectedResult = 0;
    const RecordList expected = Reference(text, expectedResult);
    CFileExtractor extractor;
    extractor.SetText(text.data(), static_cast<std::int32_t>(text.size()));
    RecordList mid, high, low;
    // The lists are passed as middle, high, low, not in address order; swapping two of them would
    // still compile.
    const int result = extractor.BuildAreas(mid, high, low);
    ASSERT_EQ(result, expectedResult) << text;
    // After a refusal only the results are compared, not what the lists hold.
    if (result != 0) continue;
    // Joined in the order in which Reference packs the areas, so that the records can be compared
    // one by one.
    RecordList built = low;
    built.insert(built.end(), mid.begin(), mid.end());
    built.insert(built.end(), high.begin(), high.end());
    ASSERT_EQ(built.size(), expected.size()) << text;
    for (std::size_t i = 0; i < built.size(); ++i) {
      EXPECT_EQ(built[i].address, expected[i].address) << text;
      EXPECT_EQ(DataOf(built[i]), DataOf(expected[i])) << text;
    }
  }
}

TEST(BuildAreas, NoMoreRecordsWithDataThanTheAreasHaveBytes) {
  // One byte per record over every address of the three areas is as many as can be packed.
  std::string text = kS0;
  for (std::uint32_t a = firmware::kLowStart; a <= firmware::kHighEnd; ++a) text += S2(a, {0x5A});
  // Taken before the end record is added, so that the extra record stands in front of it. It
  // repeats the last address, so it lies inside the high area and is not simply dropped.
  const std::string oneMore = text + S2(firmware::kHighEnd, {0x5A}) + kS8;
  text += kS8;
  CFileExtractor extractor;
  RecordList mid, high, low;
  extractor.SetText(text.data(), static_cast<std::int32_t>(text.size()));
  ASSERT_EQ(extractor.BuildAreas(mid, high, low), 0) << "the whole flash in one-byte records";
  extractor.SetText(oneMore.data(), static_cast<std::int32_t>(oneMore.size()));
  EXPECT_EQ(extractor.BuildAreas(mid, high, low), 1);
}

TEST(BuildAreas, RecordsGoWholeToTheAreaOfTheirFirstByte) {
  // The record at 0x3FF0 runs to 0x400F and the one at 0x7FF0 to 0x800F, each across the start of
  // the next area, yet neither is split. The first and last records lie just outside the areas and
  // are left out without an error.
  const std::string text = kS0 + S2(0x0003FF, Ramp(1)) + S2(0x003FF0, Ramp(32)) + S2(0x007FF0, Ramp(32)) +
                           S2(0x01FFF0, Ramp(16)) + S2(0x020000, Ramp(4)) + kS8;
  CFileExtractor extractor;
  extractor.SetText(text.data(), static_cast<std::int32_t>(text.size()));
  RecordList mid, high, low;
  ASSERT_EQ(extractor.BuildAreas(mid, high, low), 0);
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(low[0].address, 0x3FF0);
  EXPECT_EQ(low[0].count, 32);
  ASSERT_EQ(mid.size(), 1u);
  EXPECT_EQ(mid[0].address, 0x7FF0);
  ASSERT_EQ(high.size(), 1u);
  EXPECT_EQ(high[0].address, 0x1FFF0);
}

TEST(LoadAndCheckImage, ValidImageFillsVersionAndBootId) {
  EmbeddedText embedded(ValidImage("V1.02.03"));
  RecordList mid, high, low;
  char version[8] = {};
  std::uint8_t bootId[16] = {};
  CFileExtractor extractor;
  ASSERT_TRUE(firmware::LoadAndCheckImage(extractor, mid, high, low, version, bootId, "", false));
  // The version fills all 8 characters and has no terminator, so the length must be given.
  EXPECT_EQ(std::string(version, 8), "V1.02.03");
  EXPECT_EQ(bootId[0], 0x20);
  std::uint16_t midSum = 0, lowSum = 0, highSum = 0;
  // The sums come back as middle, low, high, while the lists go in as middle, high, low.
  firmware::ComputeAreaSums(extractor, mid, high, low, midSum, lowSum, highSum);
  // The middle area has 0x4000 bytes and those without data count as 0xFF: 0x4000 * 0xFF is
  // 0x3FC000, or 0xC000 in 16 bits. The record replaces 32 of them with 0 to 31, which add up to
  // 496, giving 0xA210.
  EXPECT_EQ(midSum, static_cast<std::uint16_t>(0xC000 - 32 * 0xFF + 31 * 32 / 2));
}

TEST(LoadAndCheckImage, InvalidImageShowsOneErrorBox) {
  res::ResourceHider hidden(firmware::kFirmwareResourceType, firmware::kFirmwareResourceId);
  RecordList mid, high, low;
  char version[8] = {};
  std::uint8_t bootId[16] = {};
  CFileExtractor extractor;
  CountedNotices notices;
  EXPECT_FALSE(firmware::LoadAndCheckImage(extractor, mid, high, low, version, bootId, "", false, &notices));
  EXPECT_EQ(notices.invalidImage, 1);
}

TEST(LoadAndCheckImage, ImageWithoutIdentificationIsInvalid) {
  // This text reads and packs without error, so the refusal comes from the check of the
  // identification block. No notices object is passed, so the failing path must manage without
  // one.
  EmbeddedText embedded(kS0 + S2(0x4000, Ramp(32)) + kS8);
  RecordList mid, high, low;
  char version[8] = {};
  std::uint8_t bootId[16] = {};
  CFileExtractor extractor;
  EXPECT_FALSE(firmware::LoadAndCheckImage(extractor, mid, high, low, version, bootId, "", false));
}

}  // namespace
}  // namespace firmware_test
