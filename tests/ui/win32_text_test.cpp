// Text the Win32 backend hands to the wide-character calls: UTF-8 both ways, bytes of old files that are
// no UTF-8, and the file dialog's filter in the system's double-NUL form.
#include <gtest/gtest.h>

#include "ui/win32/text.h"

namespace {

using ui::win32::Narrow;
using ui::win32::SystemFilter;
using ui::win32::Widen;

TEST(Win32Text, WidensUtf8AndKeepsStrayBytesAsLatin1) {
  struct Case {
    std::string in;
    std::wstring out;
  } const cases[] = {
      {"Writing completed.", L"Writing completed."},
      {"\xC3\xA9t\xC3\xA9", {0xE9, L't', 0xE9}},                   // two-byte sequences
      {"\xE2\x82\xAC", {0x20AC}},                                   // three bytes: the euro sign
      {"\xF0\x9F\x93\xBB", {0xD83D, 0xDCFB}},                       // four bytes become a surrogate pair
      {"\xE9t\xE9", {0xE9, L't', 0xE9}},                            // Latin-1 text of an old file
      {"\xC3", {0xC3}},                                             // a sequence cut short
      {"\xC0\xAF", {0xC0, 0xAF}},                                   // an overlong form is no UTF-8
      {"\xED\xA0\x80", {0xED, 0xA0, 0x80}},                         // nor is an encoded surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(Widen(c.in), c.out) << c.in;
}

TEST(Win32Text, NarrowsBackWhatWasWidenedFromUtf8) {
  for (const std::string s : {"", "COM5", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC 1", "\xF0\x9F\x93\xBB"})
    EXPECT_EQ(Narrow(Widen(s)), s);
  EXPECT_EQ(Narrow(std::wstring{0xD800, L'a'}), "\xEF\xBF\xBD" "a");  // an unpaired surrogate
}

TEST(Win32Text, FilterBecomesNulSeparatedPairsEndingInTwoNuls) {
  using namespace std::string_literals;
  struct Case {
    const char* filter;
    std::wstring system;
  } const cases[] = {
      {"MOT File(*.mot)|*.mot||", L"MOT File(*.mot)\0*.mot\0\0"s},
      {"MOT File(*.mot)|*.mot|All(*.*)|*.*||", L"MOT File(*.mot)\0*.mot\0All(*.*)\0*.*\0\0"s},
      {"MOT File(*.mot)|*.mot", L"MOT File(*.mot)\0*.mot\0\0"s},  // without the closing bars
      {"", L""s},                                                 // no filter: the dialog lists every file
      {"Label only|", L""s},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemFilter(c.filter), c.system) << c.filter;
}

}  // namespace
