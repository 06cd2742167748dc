// The window titles built from the version text.
#include <gtest/gtest.h>

#include <cstring>

#include "firmware/image_title.h"
#include "tests/firmware/texts.h"

namespace {

struct TitleCase {
  const char* name;
  bool valid;
  const char* version;  // 8 characters (zero bytes allowed)
  const char* startup;
  const char* settings;
};

class TitleTable : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTable, StartupAndSettings) {
  const TitleCase& c = GetParam();
  // Exactly eight characters with no terminator, so the title functions have to stop by count.
  // Copying by size also carries the zero bytes over, where a string copy would end at the first
  // one.
  char version[8];
  std::memcpy(version, c.version, 8);
  EXPECT_EQ(firmware::StartupTitle(c.valid, version), c.startup);
  EXPECT_EQ(firmware::SettingsTitle(c.valid, version), c.settings);
}

// A version ending in .00 loses that ending in the startup title, so E1.00.00 becomes E1.00, while
// the settings title keeps it. Of the first letters tried, capital E and V add a family part and X
// and e do not. An invalid image hides the version in both titles.
INSTANTIATE_TEST_SUITE_P(Titles, TitleTable, ::testing::Values(
    TitleCase{"E_Shortened", true, "E1.00.00", "HLX-520_Z_R_Updater(E1.00)", "HLX-520_Updater(E1.00.00)"},
    TitleCase{"E_Full", true, "E1.00.10", "HLX-520_Z_R_Updater(E1.00.10)", "HLX-520_Updater(E1.00.10)"},
    TitleCase{"V_Full", true, "V1.02.03", "HLX-520_V_H_Updater(V1.02.03)", "HLX-520_Updater(V1.02.03)"},
    TitleCase{"OtherFamily", true, "X1.00.00", "HLX-520_Updater(X1.00)", "HLX-520_Updater(X1.00.00)"},
    TitleCase{"LowerCaseE", true, "e1.00.00", "HLX-520_Updater(e1.00)", "HLX-520_Updater(e1.00.00)"},
    TitleCase{"ZeroBytes", true, "\0\0\0\0\0\0\0\0", "HLX-520_Updater()", "HLX-520_Updater()"},
    TitleCase{"Invalid", false, "E1.00.00", "HLX-520_Updater(Invalid Firm)", "HLX-520_Updater(Invalid Firm)"}),
    firmware_test::CaseName());

}  // namespace
