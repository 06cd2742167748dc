/*
 * Checks the flash model on its own, without the loader's protocol. It behaves like NOR flash:
 * erasing sets a whole 0x200-byte block to 0xFF, programming can only clear bits, and both report
 * why they refused. The 16-bit sums tested here are the ones the loader's area check relies on.
 * The last tests take an image through a file and back.
 */
#include "tools/radio_sim/sim_flash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace radio_sim {
namespace {

TEST(SimFlash, StartsBlankAndEraseRestoresOnlyItsBlock) {
  SimFlash flash;
  EXPECT_EQ(flash.Sum(0x004000, 0x007FFF), 0xC000);  // 16 KiB of 0xFF
  // 0x400 bytes cover two blocks, 0x004000 and 0x004200, so erasing the second has a programmed
  // neighbour to leave alone.
  const std::vector<std::uint8_t> zeros(0x400, 0x00);
  ASSERT_EQ(flash.Program(0x004000, zeros), FlashResult::kOk);
  ASSERT_EQ(flash.EraseBlock(0x004200), FlashResult::kOk);
  EXPECT_EQ(flash.At(0x0041FF), 0x00);  // the block below is untouched
  EXPECT_EQ(flash.At(0x004200), 0xFF);
  EXPECT_EQ(flash.At(0x0043FF), 0xFF);
}

// A write ends up as old AND new. 0xF0 to 0x30 only clears bits, but 0xFF over 0x0F leaves 0x0F,
// which differs from what was asked and is reported as kNotProgrammed.
TEST(SimFlash, ProgrammingOnlyClearsBits) {
  SimFlash flash;
  const std::uint8_t first[] = {0xF0, 0x0F};
  ASSERT_EQ(flash.Program(0x008000, first), FlashResult::kOk);
  const std::uint8_t clearing[] = {0x30, 0x0F};  // clears more bits only: fine
  EXPECT_EQ(flash.Program(0x008000, clearing), FlashResult::kOk);
  const std::uint8_t setting[] = {0x30, 0xFF};  // would need bits set again
  EXPECT_EQ(flash.Program(0x008000, setting), FlashResult::kNotProgrammed);
  EXPECT_EQ(flash.At(0x008001), 0x0F);  // what NOR cells hold after such a write
}

TEST(SimFlash, RefusesWhatTheLoaderWouldNot) {
  struct Case {
    const char* what;
    std::uint32_t address;
    bool erase;
    FlashResult expected;
  };
  const Case cases[] = {
      {"erase inside the loader", 0x000200, true, FlashResult::kOutOfRange},
      {"erase the first low block", 0x000400, true, FlashResult::kOk},
      {"erase the top block", 0x01FE00, true, FlashResult::kOk},
      {"erase past the end", 0x020000, true, FlashResult::kOutOfRange},
      {"erase off a block boundary", 0x004100, true, FlashResult::kMisaligned},
      {"program inside the loader", 0x0003FC, false, FlashResult::kOutOfRange},
      {"program an odd address", 0x004001, false, FlashResult::kMisaligned},
      {"program across the end", 0x01FFFE, false, FlashResult::kOutOfRange},
      {"program the last four bytes", 0x01FFFC, false, FlashResult::kOk},
  };
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  for (const Case& c : cases) {
    // A fresh flash for each case, so that no result depends on what an earlier case erased or
    // programmed.
    SimFlash flash;
    const FlashResult result = c.erase ? flash.EraseBlock(c.address) : flash.Program(c.address, bytes);
    EXPECT_EQ(result, c.expected) << c.what;
  }
}

TEST(SimFlash, SumIsSixteenBitsOverTheInclusiveRange) {
  SimFlash flash;
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  ASSERT_EQ(flash.Program(0x004010, bytes), FlashResult::kOk);
  // 16380 bytes of 0xFF and the four written ones make 0x3FBC0E, of which the low 16 bits remain.
  EXPECT_EQ(flash.Sum(0x004000, 0x007FFF), 0xBC0E);
  EXPECT_EQ(flash.Sum(0x004010, 0x004013), 10);
  EXPECT_EQ(flash.Sum(0x000400, 0x003FFF), 0xC400);
  EXPECT_EQ(flash.Sum(0x008000, 0x01FFFF), 0x8000);
}

class SimFlashFileTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test early, so the image does not stay behind in the
  // temporary directory.
  void TearDown() override { std::remove(path.c_str()); }
  std::string path = ::testing::TempDir() + "sim_flash_test.bin";
};

TEST_F(SimFlashFileTest, SavedImageLoadsBack) {
  SimFlash flash;
  const std::uint8_t bytes[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  // The last four bytes of the flash, so an image cut short at the end would not compare equal.
  ASSERT_EQ(flash.Program(0x01FFFC, bytes), FlashResult::kOk);
  std::string error;
  ASSERT_TRUE(flash.SaveFile(path, error)) << error;
  SimFlash copy;
  ASSERT_TRUE(copy.LoadFile(path, error)) << error;
  EXPECT_TRUE(std::equal(flash.Bytes().begin(), flash.Bytes().end(), copy.Bytes().begin()));
}

TEST_F(SimFlashFileTest, WrongSizeIsRefusedAndLeavesTheFlashAlone) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadFile opens it.
  std::ofstream(path, std::ios::binary) << std::string(1000, '\0');
  SimFlash flash;
  std::string error;
  EXPECT_FALSE(flash.LoadFile(path, error));
  EXPECT_NE(error.find("1000 bytes"), std::string::npos) << error;
  EXPECT_EQ(flash.At(0x004000), 0xFF);
  EXPECT_FALSE(flash.LoadFile(path + ".missing", error));
}

}  // namespace
}  // namespace radio_sim
