// The model table with the hidden level, the boot-identity comparison, the version question and the
// result-code texts.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "update/version_check.h"
#include "update/write_texts.h"

namespace {

// Tests the decisions made on the radio's answers and the texts shown to the user, by calling the
// functions directly with byte arrays built here; no link or simulated radio takes part.
// Identities and versions are fixed-length fields that may lack a closing zero, so several cases
// probe where reading must stop. The tests share no state and can run in any order.
std::array<std::uint8_t, 16> Identity(const char* text8, std::uint8_t tail = 0xFF) {
  std::array<std::uint8_t, 16> id;
  id.fill(tail);
  // text8 must have at least eight characters, hence the space that pads PZR7190; its closing zero
  // is not copied.
  std::memcpy(id.data(), text8, 8);
  return id;
}

struct ModelCase {
  const char* identity;
  char family;
  bool acceptedBelow2;
  bool acceptedFrom2;
};

TEST(ModelCheck, FamilyTableAndHiddenLevel) {
  // Below level 2 family E takes only PZR7190E and family V only the other two; from level 2 both
  // take all three. PZR7190X is refused at each level tried.
  const ModelCase cases[] = {
      {"PZR7190E", 'E', true, true},  {"PZR7190D", 'E', false, true}, {"PZR7190 ", 'E', false, true},
      {"PZR7190E", 'V', false, true}, {"PZR7190D", 'V', true, true},  {"PZR7190 ", 'V', true, true},
      {"PZR7190X", 'E', false, false}, {"PZR7190X", 'V', false, false},
  };
  for (const ModelCase& c : cases) {
    const auto id = Identity(c.identity);
    for (int level : {0, 1}) {
      EXPECT_EQ(update::ModelAccepted(id.data(), c.family, level), c.acceptedBelow2) << c.identity << " " << c.family;
    }
    for (int level : {2, 3}) {
      EXPECT_EQ(update::ModelAccepted(id.data(), c.family, level), c.acceptedFrom2) << c.identity << " " << c.family;
    }
  }
}

TEST(ModelCheck, AllSixteenBytesAreCompared) {
  auto id = Identity("PZR7190 ");
  // With 0xFF left here family V would accept this identity at both levels, so the refusal comes
  // from this byte alone.
  id[12] = 0x00;
  EXPECT_FALSE(update::ModelAccepted(id.data(), 'V', 0));
  EXPECT_FALSE(update::ModelAccepted(id.data(), 'V', 2));
}

TEST(BootId, EqualOnlyWhenEveryByteMatchesBelow0x80) {
  std::array<std::uint8_t, 16> image;
  std::memcpy(image.data(), "BOOT-0001-ABCDEF", 16);
  auto answer = image;
  EXPECT_TRUE(update::BootIdEqual(answer.data(), image.data()));
  answer[15] = 'X';
  EXPECT_FALSE(update::BootIdEqual(answer.data(), image.data()));

  std::array<std::uint8_t, 16> blank;
  blank.fill(0xFF);
  EXPECT_FALSE(update::BootIdEqual(blank.data(), blank.data())) << "a blank loader is never up to date";
  auto high = image;
  // 0x80 is the lowest value that is refused, even though both arrays hold the same bytes.
  high[3] = 0x80;
  auto highImage = high;
  EXPECT_FALSE(update::BootIdEqual(high.data(), highImage.data()));
}

TEST(VersionQuestion, RadioWithAndWithoutVersion) {
  // Eight characters with no closing zero, so the text has to be bounded by its length.
  const char image[8] = {'E', '1', '.', '0', '0', '.', '0', '0'};
  std::array<std::uint8_t, 16> none;
  none.fill(0xFF);
  EXPECT_EQ(update::VersionQuestion(none.data(), image),
            " Please confirm the version change: \nNo Data -> Ver. E1.00.00\nDo you want to continue?");

  std::array<std::uint8_t, 16> longer{};
  // Just the first eight bytes are shown; the letters after them must not reach the question.
  std::memcpy(longer.data(), "E0.99.01ABCDEFGH", 16);  // no zero byte at all
  EXPECT_EQ(update::VersionQuestion(longer.data(), image),
            " Please confirm the version change: \n Ver. E0.99.01 -> Ver. E1.00.00\nDo you want to continue?");

  std::array<std::uint8_t, 16> shorter{};
  // The zero ends the text after three characters, so the z bytes are dropped.
  std::memcpy(shorter.data(), "E1x\0zzzz", 8);
  EXPECT_EQ(update::VersionQuestion(shorter.data(), image),
            " Please confirm the version change: \n Ver. E1x -> Ver. E1.00.00\nDo you want to continue?");

  // The radio's bytes are text, never a format.
  std::array<std::uint8_t, 16> percent{};
  // The array starts as zeros, so the text ends after these six bytes.
  std::memcpy(percent.data(), "%s%n%x", 6);
  EXPECT_EQ(update::VersionQuestion(percent.data(), image),
            " Please confirm the version change: \n Ver. %s%n%x -> Ver. E1.00.00\nDo you want to continue?");

  const char shortImage[8] = {'V', '2', '\0', 'q', 'q', 'q', 'q', 'q'};
  EXPECT_EQ(update::ImageVersionText(shortImage), "V2");
}

TEST(ResultCodes, TextsOfTheErrorBox) {
  EXPECT_STREQ(update::WriteErrorText(radio_link::ERR_PORT_OPEN), "The COM port cannot be opened.");
  EXPECT_STREQ(update::WriteErrorText(radio_link::ERR_MODEL), "Check Model Name and Market Code.");
  const std::string generic =
      "Ensure that all connections between the transceiver and the PC as well as the COM port settings are in "
      "place.\nPlease try again.";
  // Codes without a text of their own get the generic one, ERR_NONE and the unknown 12345
  // included.
  for (int code : {radio_link::ERR_NONE, radio_link::ERR_PORT_CLOSE, radio_link::ERR_SYNC, radio_link::ERR_RESPONSE, 12345}) {
    EXPECT_EQ(update::WriteErrorText(code), generic) << code;
  }
  // The codes are negative as int (0xFFFF0010 is -65520), so comparing them with hexadecimal
  // values needs a cast.
  EXPECT_EQ(update::FindResultCode(radio_link::ERR_CANCELED)->code, static_cast<int>(0xFFFF0010u));
  EXPECT_EQ(static_cast<unsigned>(radio_link::ERR_PORT_OPEN), 0xFFFF0001u);
  EXPECT_EQ(static_cast<unsigned>(radio_link::ERR_RESPONSE), 0xFFFF0007u);
}

}  // namespace
