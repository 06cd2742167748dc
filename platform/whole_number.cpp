#include "platform/whole_number.h"

#include <charconv>

namespace platform {

std::optional<unsigned> WholeNumber(std::string_view text) {
  // from_chars alone would take a leading '-' for unsigned as an error but stop quietly at a suffix.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace platform
