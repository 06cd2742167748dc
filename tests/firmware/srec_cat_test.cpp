// Against an independent reader: texts written by srec_cat (S2 and Intel HEX, holes, odd starts, varied
// line lengths) must pack into transfer records holding exactly the bytes srec_cat reads from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "firmware/firmware_record.h"
#include "tests/firmware/texts.h"

namespace firmware_test {
namespace {

namespace fs = std::filesystem;
using firmware::RecordList;

// Pairs of [start, end) written into the texts: holes, odd starts and ends, a range outside the areas.
constexpr const char* kRanges =
    "0x0100 0x0200 0x0401 0x2000 0x2003 0x2101 0x3F00 0x3F80 0x4000 0x4FFF 0x5011 0x7FFF "
    "0x8000 0x9001 0x9100 0x9107 0x12345 0x13000 0x1FE00 0x1FE80";
// The same ranges as in the text above, as numbers for the final check. Both lists must be changed
// together, or bytes would be expected that were never written.
constexpr std::int32_t kRangeList[][2] = {{0x0100, 0x0200}, {0x0401, 0x2000}, {0x2003, 0x2101}, {0x3F00, 0x3F80},
                                          {0x4000, 0x4FFF}, {0x5011, 0x7FFF}, {0x8000, 0x9001}, {0x9100, 0x9107},
                                          {0x12345, 0x13000}, {0x1FE00, 0x1FE80}};

// The name also becomes part of the directory name, so it must be unique and fit for a path.
struct Form {
  const char* name;
  const char* format;  // srec_cat output format arguments
  const char* input;   // srec_cat input format argument
  int blockSize;
};

class SrecCatComparison : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    // Skipping here happens before the directory name is set, so the clean-up finds an empty path
    // and removes nothing.
    if (std::string(HLX520_SREC_CAT).empty()) GTEST_SKIP() << "srec_cat not found (Debian package srecord)";
    // Process number and form name keep test processes running at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() / ("hlx520_srec_" + std::to_string(::getpid()) + "_" + GetParam().name);
    fs::create_directories(dir_);
    // A fixed seed makes a failure repeatable. Forms with equal block sizes, such as s2_16 and
    // hex_16, get the same data.
    std::mt19937 random(20240607u + static_cast<unsigned>(GetParam().blockSize));
    std::vector<char> data(0x20000);
    for (char& c : data) c = static_cast<char>(random() & 0xFFu);
    // The stream is a temporary, so the file is closed at the end of this statement, before
    // srec_cat reads it.
    std::ofstream(dir_ / "data.bin", std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed removal cannot fail the test.
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  int Run(const std::string& arguments) const {
    return std::system((std::string(HLX520_SREC_CAT) + " " + arguments + " 2>&1").c_str());
  }
  fs::path dir_;
};

// A file that cannot be opened gives an empty vector, which the caller notices by the size.
std::vector<unsigned char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_P(SrecCatComparison, PackedBytesEqualWhatSrecCatReads) {
  const Form& form = GetParam();
  const fs::path text = dir_ / "image.txt";
  const fs::path binary = dir_ / "image.bin";
  std::ostringstream make, read;
  // Writing a path to a stream puts it in quotes, which keeps a directory name with spaces
  // together in the shell command.
  make << (dir_ / "data.bin") << " -binary -crop " << kRanges << " -o " << text << " " << form.format
       << " -Output_Block_Size=" << form.blockSize;
  ASSERT_EQ(Run(make.str()), 0);
  // Filling with 0xFF from 0 to 0x20000 gives holes the value that packing uses, so bytes can be
  // compared directly, and fixes the size of the result.
  read << text << " " << form.input << " -fill 0xFF 0 0x20000 -o " << binary << " -binary";
  ASSERT_EQ(Run(read.str()), 0);
  const auto reference = ReadAll(binary);
  ASSERT_EQ(reference.size(), 0x20000u);

  firmware::CFileExtractor extractor;
  RecordList mid, high, low;
  ASSERT_EQ(extractor.LoadImage(mid, high, low, text.string(), true), 0);

  std::map<std::int32_t, std::uint8_t> packed;
  for (const RecordList* area : {&low, &mid, &high}) {
    // Order is checked within each area, so the end starts anew for the next one.
    std::int32_t end = -1;
    for (const auto& record : *area) {
      ASSERT_EQ(record.address % 2, 0);
      ASSERT_EQ(record.count % 4, 0);
      ASSERT_LE(record.count, 128);
      ASSERT_GE(record.address, end);
      end = record.address + record.count;
      const Bytes bytes = DataOf(record);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto address = record.address + static_cast<std::int32_t>(i);
        // Must come before the comparison, which uses the address as an index into the reference.
        ASSERT_LT(address, 0x20000);
        ASSERT_EQ(bytes[i], reference[static_cast<std::size_t>(address)]) << std::hex << "at 0x" << address;
        packed[address] = bytes[i];
      }
    }
  }
  // Every byte of the text that lies in an area reaches a transfer record.
  for (const auto& range : kRangeList) {
    // Clips the range at the start of the low area; a range wholly below it gives no iterations.
    for (std::int32_t a = std::max(range[0], firmware::kLowStart); a < range[1]; ++a) {
      ASSERT_TRUE(packed.count(a)) << std::hex << "lost 0x" << a;
    }
  }
  // This byte is in the text but lies below the low area, so it must not reach a transfer record.
  EXPECT_FALSE(packed.count(0x0100));
}

// Block sizes 23 and 27 make data lines of uneven length, so records can begin at odd addresses
// and must be regrouped; 128 is the longest the reader accepts.
INSTANTIATE_TEST_SUITE_P(Texts, SrecCatComparison, ::testing::Values(
    Form{"s2_16", "-Motorola -address-length=3", "-Motorola", 16},
    Form{"s2_23", "-Motorola -address-length=3", "-Motorola", 23},
    Form{"s2_32", "-Motorola -address-length=3", "-Motorola", 32},
    Form{"s2_128", "-Motorola -address-length=3", "-Motorola", 128},
    Form{"hex_16", "-Intel", "-Intel", 16},
    Form{"hex_27", "-Intel", "-Intel", 27},
    Form{"hex_64", "-Intel", "-Intel", 64},
    Form{"hex_128", "-Intel", "-Intel", 128}),
    CaseName());

}  // namespace
}  // namespace firmware_test
