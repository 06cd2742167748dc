// Text from outside on the terminal: control characters escaped, every other character as it came.
#include "common/printable.h"

#include <gtest/gtest.h>

namespace {

TEST(Printable, EscapesControlCharactersOnly) {
  struct Case {
    std::string text;
    bool lineBreaks;
    std::string shown;
  };
  const Case cases[] = {
      {"E1.00.00 C:\\fw\\a.mot", false, "E1.00.00 C:\\fw\\a.mot"},
      {"\x1b[2J\a\r\t\x7f", false, "\\x1b[2J\\x07\\x0d\\x09\\x7f"},
      {"one\ntwo", false, "one\\x0atwo"},
      {"one\ntwo\r", true, "one\ntwo\\x0d"},
      {"\xc2\x9b" "2J", false, "\\xc2\\x9b2J"},               // CSI as UTF-8
      {"caf\xc3\xa9 \xc4\x80 \xd0\xb0", false, "caf\xc3\xa9 \xc4\x80 \xd0\xb0"},  // letters whose bytes look like C1
      {"\xc2\xa0 end \xc2", false, "\xc2\xa0 end \xc2"},
      {std::string("a\0b", 3), false, "a\\x00b"},
  };
  for (const Case& c : cases) EXPECT_EQ(common::Printable(c.text, c.lineBreaks), c.shown) << c.shown;
}

}  // namespace
