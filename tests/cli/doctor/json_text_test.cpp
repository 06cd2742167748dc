// JSON text stays valid UTF-8 whatever bytes a device or a file gave: each byte that does not start a
// well-formed sequence becomes U+FFFD, and well-formed text passes unchanged.
#include <gtest/gtest.h>

#include <string>

#include "shop/json_text.h"

namespace {

TEST(JsonString, KeepsValidUtf8AndReplacesEveryIllFormedByte) {
  struct Case {
    const char* what;
    std::string text;
    std::string json;
  };
  const std::string r = "\\ufffd";
  const Case cases[] = {
      {"ASCII and escapes", "a\"b\\c\n\x01\x7f", "\"a\\\"b\\\\c\\n\\u0001\\u007f\""},
      {"two, three and four bytes", "\xC3\xA9\xE2\x86\x92\xF0\x9F\x93\xBB", "\"\xC3\xA9\xE2\x86\x92\xF0\x9F\x93\xBB\""},
      {"the edges of the planes", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xED\x9F\xBF", "\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xED\x9F\xBF\""},
      {"a lone continuation byte", "a\x80z", "\"a" + r + "z\""},
      {"a sequence cut short", "a\xE2\x86", "\"a" + r + r + "\""},
      {"overlong slash in two bytes", "\xC0\xAF", "\"" + r + r + "\""},
      {"overlong in three bytes", "\xE0\x80\xAF", "\"" + r + r + r + "\""},
      {"overlong in four bytes", "\xF0\x80\x80\xAF", "\"" + r + r + r + r + "\""},
      {"a high surrogate", "\xED\xA0\x80", "\"" + r + r + r + "\""},
      {"a low surrogate", "\xED\xBF\xBF", "\"" + r + r + r + "\""},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\"" + r + r + r + r + "\""},
      {"no lead byte of UTF-8", "\xF5\x80\x80\x80\xFF", "\"" + r + r + r + r + r + "\""},
  };
  for (const Case& c : cases) EXPECT_EQ(shop::JsonString(c.text), c.json) << c.what;
}

}  // namespace
