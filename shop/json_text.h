// Text as a JSON string, for the reports and the service log that the command line writes by hand.
#pragma once
#include <string>
#include <string_view>

namespace shop {

// text as a JSON string, quotes included; bytes that are not well-formed UTF-8 (a broken sequence, an
// overlong form, a surrogate, a code point above U+10FFFF) become U+FFFD, one for each such byte.
std::string JsonString(std::string_view text);

// text as a JSON string, or null when it is empty (a fact that was not read).
std::string JsonStringOrNull(std::string_view text);

}  // namespace shop
