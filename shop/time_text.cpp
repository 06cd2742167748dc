#include "shop/time_text.h"

#include <cstdio>

namespace shop {

std::string MinutesText(double seconds) {
  const long whole = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace shop
