// A batch child's arguments as one Windows command line: what the child's runtime splits back must be
// the arguments given, quotes, spaces and backslashes before quotes included.
#include "shop/batch/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, QuotesWhatTheChildWouldSplitOtherwise) {
  const struct {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"hlx520-flash", "write", "--port", "COM5"}, "hlx520-flash write --port COM5"},
      {{"a b", "c"}, "\"a b\" c"},
      {{""}, "\"\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"C:\\Program Files\\"}, "\"C:\\Program Files\\\\\""},
      {{"C:\\dir\\file.mot"}, "C:\\dir\\file.mot"},
      {{"\\\\.\\COM12"}, "\\\\.\\COM12"},
      {{"a\\\\\"b c"}, "\"a\\\\\\\\\\\"b c\""},
      {{"tab\there"}, "\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(shop::batch::CommandLineOf(c.args), c.line) << c.line;
}

}  // namespace
