// File filters written for a system whose file names ignore letter case, used where names keep it.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include "ui/file_dialog.h"

namespace {

TEST(CaseBlindPattern, MatchesWhatTheFilterMeantInAnyLetterCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool listed;
  } const cases[] = {
      {"*.mot", "b.mot", true},
      {"*.mot", "A.MOT", true},
      {"*.mot", "fw.Mot", true},
      {"*.mot", "notes.txt", false},
      {"*.mot", "a.mot.bak", false},
      {"*.mot", ".mot", false},         // a hidden file is not listed by a leading '*'
      {"fw?.hex", "FW1.HEX", true},
      {"*.[ch]", "a.c", true},          // the filter's own class stays as it is
      {"*.[ch]", "a.C", false},
      {"*.[!c]", "a.h", true},
      {"*.[]x]", "a.]", true},
      {"\\*.mot", "*.MOT", true},       // an escaped character stays escaped
      {"\\*.mot", "a.MOT", false},
      {"*", "ANY.thing", true},
  };
  for (const Case& c : cases) {
    const std::string blind = ui::CaseBlindPattern(c.pattern);
    EXPECT_EQ(::fnmatch(blind.c_str(), c.name, FNM_PERIOD) == 0, c.listed) << c.pattern << " as " << blind << " on " << c.name;
  }
  EXPECT_EQ(ui::CaseBlindPattern("*.mot"), "*.[mM][oO][tT]");
}

}  // namespace
