// Mode texts as the port builds its line settings from them.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/serial_device.h"

using platform::LineSettings;
using platform::Parity;

// For a text that must be refused, the expected settings are left empty and are not compared.
struct ModeCase {
  const char* text;
  bool ok;
  LineSettings expected;
};

class ModeTextTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTextTest, Parses) {
  const auto parsed = platform::ParseModeText(GetParam().text);
  // Acceptance is asserted first, so a text wrongly taken or refused ends the case here; the
  // settings are compared only for a text that parsed.
  ASSERT_EQ(parsed.has_value(), GetParam().ok) << GetParam().text;
  if (parsed) {
    EXPECT_EQ(*parsed, GetParam().expected) << GetParam().text;
  }
}

// Stop bits come out in halves, so "1.5" gives 3. The short speeds 96 and 19 stand for 9600 and
// 19200. Fields left out or empty fall back to no parity, 8 data bits and one stop bit, as
// "9600,,7" shows. A fifth field may be x but not q, and a sixth is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ModeTextTest,
    ::testing::Values(ModeCase{"9600,N,8,2", true, {9600, Parity::kNone, 8, 4}},
                      ModeCase{"19200,N,8,1", true, {19200, Parity::kNone, 8, 2}},
                      ModeCase{"4800,e,7,1", true, {4800, Parity::kEven, 7, 2}},
                      ModeCase{"1200,O,8,1.5", true, {1200, Parity::kOdd, 8, 3}},
                      ModeCase{"57600,M,5,2", true, {57600, Parity::kMark, 5, 4}},
                      ModeCase{"38400,S,6,1,x", true, {38400, Parity::kSpace, 6, 2}},
                      ModeCase{"96,N,8,1", true, {9600, Parity::kNone, 8, 2}},
                      ModeCase{"19,N,8,2", true, {19200, Parity::kNone, 8, 4}},
                      ModeCase{"9600", true, {9600, Parity::kNone, 8, 2}},
                      ModeCase{"9600,,7", true, {9600, Parity::kNone, 7, 2}},
                      ModeCase{"", false, {}}, ModeCase{"0,N,8,1", false, {}}, ModeCase{"9600,X,8,1", false, {}},
                      ModeCase{"9600,N,9,1", false, {}}, ModeCase{"9600,N,8,3", false, {}},
                      ModeCase{"9600,N,8,1,q", false, {}}, ModeCase{"9600 ,N,8,1", false, {}},
                      ModeCase{"9600,N,8,1,x,y", false, {}}, ModeCase{"-9600,N,8,1", false, {}}),
    [](const ::testing::TestParamInfo<ModeCase>& param_info) {
      // Test names must be unique and hold only letters, digits and underscores. The index keeps
      // texts apart that differ only in punctuation: "4800,e,7,1" becomes 2_4800_e_7_1, and the
      // empty text 10_.
      std::string name = std::to_string(param_info.index) + "_";
      for (const char* c = param_info.param.text; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });
