// The one reading of a text made only of decimal digits, as ports, pids, uids and timer settings are written.
#pragma once
#include <optional>
#include <string_view>

namespace platform {

// The value of text when it is one or more decimal digits and fits an unsigned; nothing otherwise (a sign,
// a space, a suffix or an empty text).
std::optional<unsigned> WholeNumber(std::string_view text);

}  // namespace platform
