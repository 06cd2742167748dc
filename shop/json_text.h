// Text as a JSON string, for the reports and the service log that the command line writes by hand.
#pragma once
#include <string>
#include <string_view>

namespace shop {

// text as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// text as a JSON string, or null when it is empty (a fact that was not read).
std::string JsonStringOrNull(std::string_view text);

}  // namespace shop
