// The report lines between a batch child and its parent: any text survives the trip as one line, and a
// damaged line is refused rather than half read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shop/batch/protocol.h"

namespace {

using shop::batch::DecodeLine;
using shop::batch::EncodeLine;
using shop::batch::EscapeField;
using shop::batch::ReportLine;
using shop::batch::UnescapeField;

// Fields in a line are divided by single spaces and the line ends at a newline, so a field that
// kept either one raw would be split on the way back.
TEST(BatchProtocolTest, AnyTextSurvivesAsOneField) {
  // The NUL case passes its length, 8, because a string built from the bare literal would stop
  // after the three letters before the NUL.
  const std::vector<std::string> texts{"",
                                       "plain",
                                       "two words",
                                       "Ensure that all connections...\nPlease try again.",
                                       "100 % done",
                                       std::string("nul\0byte", 8),
                                       "\t\r\x7F\xFF",
                                       "caf\xC3\xA9"};
  for (const std::string& text : texts) {
    const std::string field = EscapeField(text);
    EXPECT_EQ(field.find_first_of(" \n\r\t"), std::string::npos) << field;
    EXPECT_EQ(UnescapeField(field), text) << field;
  }
  // The percent sign must itself become %25; left raw, a text holding the characters %20 would
  // come back as a space.
  EXPECT_EQ(EscapeField("a b%\n"), "a%20b%25%0A");
}

TEST(BatchProtocolTest, DamagedEscapesAreRefused) {
  // "%" and "%4" end before two digits are there, "%4G" has a digit that is not hexadecimal, and
  // "%4a" is refused for its lower case, since EscapeField writes capitals as in %0A.
  for (const char* field : {"%", "%4", "abc%4", "%4G", "%zz", "%4a"}) {
    EXPECT_FALSE(UnescapeField(field).has_value()) << field;
  }
}

TEST(BatchProtocolTest, LinesKeepEmptyFieldsAndRefuseDamage) {
  const ReportLine sent{"radio", {"PZR7190E", "", "HLX520 BOOT", "E1.00.00", "19200"}};
  const std::string text = EncodeLine(sent);
  ASSERT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  // EncodeLine adds the newline, but DecodeLine takes the line without it, which is also how
  // LineSplitter hands lines out.
  const auto got = DecodeLine(std::string_view(text).substr(0, text.size() - 1));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->tag, "radio");
  EXPECT_EQ(got->fields, sent.fields);

  const auto bare = DecodeLine("exit");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->fields.empty());
  // A space at the end announces one more field, an empty one. That keeps a tag with no fields,
  // like the bare "exit", apart from a tag whose last field is empty.
  const auto trailing = DecodeLine("stage connecting ");
  ASSERT_TRUE(trailing);
  EXPECT_EQ(trailing->fields, (std::vector<std::string>{"connecting", ""}));
  EXPECT_FALSE(DecodeLine(""));
  // The tag and the first field are sound here, yet one bad escape refuses the whole line.
  EXPECT_FALSE(DecodeLine("box Error %ZZ"));
}

TEST(BatchProtocolTest, EveryStageHasAKeyThatLeadsBack) {
  for (int s = static_cast<int>(update::Stage::kConnecting); s <= static_cast<int>(update::Stage::kEnding); ++s) {
    const auto stage = static_cast<update::Stage>(s);
    EXPECT_EQ(shop::batch::StageOfKey(shop::batch::StageKey(stage)), stage) << s;
  }
  EXPECT_FALSE(shop::batch::StageOfKey("unknown"));
}

TEST(BatchProtocolTest, SplitterHandsOutLinesWhateverTheChunks) {
  shop::batch::LineSplitter lines;
  lines.Append("exit", 4);
  EXPECT_FALSE(lines.Next());
  lines.Append(" 0\nbox a b\nprog", 15);
  EXPECT_EQ(lines.Next(), "exit 0");
  EXPECT_EQ(lines.Next(), "box a b");
  EXPECT_FALSE(lines.Next());
  EXPECT_EQ(lines.Rest(), "prog");
  EXPECT_FALSE(lines.Rest());
}

// A child on Windows ends its printed lines with CR LF; the serial it names must compare equal all the same.
TEST(BatchProtocolTest, SplitterDropsTheCarriageReturnOfACrLfLineEnd) {
  shop::batch::LineSplitter lines;
  const std::string text = "serial: 520000123456\r\nbare\rcr\n\r\n";
  lines.Append(text.data(), text.size());
  EXPECT_EQ(lines.Next(), "serial: 520000123456");
  EXPECT_EQ(lines.Next(), "bare\rcr") << "only the one before a newline goes";
  EXPECT_EQ(lines.Next(), "");
  EXPECT_FALSE(lines.Next());
}

}  // namespace
