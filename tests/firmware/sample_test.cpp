// The image the build embeds: it loads and checks as the updater needs, and its texts agree.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/sha256.h"
#include "firmware/image_check.h"
#include "firmware/image_digest.h"
#include "firmware/image_layout.h"
#include "tests/firmware/texts.h"

namespace firmware_test {
namespace {

using firmware::RecordList;

// Loads firmware images through the updater's own check and compares the results with the files
// the build names. The embedded image is asked for with an empty path, the sample's two text forms
// by their paths, and their records and low-area sum are held against the flat binary. Tests that
// need an embedded image, or the sample as that image, skip themselves in other builds.
struct Loaded {
  RecordList mid, high, low;
  char version[8] = {};
  std::uint8_t bootId[16] = {};
  bool valid = false;
};

Loaded Load(const std::string& path, bool useOwnFile) {
  Loaded image;
  firmware::CFileExtractor extractor;
  image.valid = firmware::LoadAndCheckImage(extractor, image.mid, image.high, image.low, image.version,
                                            image.bootId, path, useOwnFile);
  return image;
}

// Compares the paths, not the contents: a copy of the sample under another path counts as another
// image.
bool SampleEmbedded() { return std::string(HLX520_FIRMWARE_TEXT) == HLX520_SAMPLE_SREC; }

// The digest every record names the embedded image by is that of the file the build was given, so that
// `sha256sum` of the release's firmware file finds it.
TEST(EmbeddedImage, IsNamedByTheDigestOfTheFileTheBuildWasGiven) {
  if (std::string(HLX520_FIRMWARE_TEXT).empty()) GTEST_SKIP() << "the build embeds no image";
  std::ifstream in(HLX520_FIRMWARE_TEXT, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(firmware::EmbeddedImageSha256(), common::Sha256Hex(text));
}

TEST(EmbeddedSample, IsValidWithItsVersionAndBootIdentity) {
  if (!SampleEmbedded()) GTEST_SKIP() << "the build embeds another image";
  const Loaded image = Load("", false);
  ASSERT_TRUE(image.valid);
  // The version fills all 8 characters and leaves no room for a terminator, so the length must be
  // given; the same holds for the 16 bytes of bootId.
  EXPECT_EQ(std::string(image.version, 8), "E1.00.00");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.bootId), 16), "HLX520-BOOT-0100");
  EXPECT_FALSE(image.low.empty());
  EXPECT_FALSE(image.mid.empty());
  EXPECT_FALSE(image.high.empty());
}

TEST(EmbeddedSample, BothTextFormsPackToTheBinaryForm) {
  std::ifstream in(HLX520_SAMPLE_BINARY, std::ios::binary);
  const std::vector<unsigned char> binary{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // At 0x20000 bytes the index into the binary is the flash address, 0 to 0x1FFFF, which the
  // comparisons below rely on.
  ASSERT_EQ(binary.size(), 0x20000u);
  for (const char* path : {HLX520_SAMPLE_SREC, HLX520_SAMPLE_IHEX}) {
    const Loaded image = Load(path, true);
    ASSERT_TRUE(image.valid) << path;
    for (const RecordList* area : {&image.low, &image.mid, &image.high}) {
      for (const auto& record : *area) {
        const Bytes bytes = DataOf(record);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          ASSERT_EQ(bytes[i], binary.at(static_cast<std::size_t>(record.address) + i)) << path;
        }
      }
    }
    std::uint16_t midSum = 0, lowSum = 0, highSum = 0;
    firmware::CFileExtractor extractor;
    // The areas go in as mid, high, low but the sums come back as mid, low, high; all three sums
    // share a type, so a swap would still compile.
    firmware::ComputeAreaSums(extractor, image.mid, image.high, image.low, midSum, lowSum, highSum);
    std::uint32_t expectedLow = 0;
    // The end address is inclusive, and bytes that no record carries are summed too. The 32-bit
    // total is then cut to 16 bits, so 0x12345 would compare as 0x2345.
    for (std::size_t a = firmware::kLowStart; a <= firmware::kLowEnd; ++a) expectedLow += binary[a];
    EXPECT_EQ(lowSum, static_cast<std::uint16_t>(expectedLow)) << path;
  }
}

}  // namespace
}  // namespace firmware_test
