// Times as the command line shows them.
#pragma once
#include <string>

namespace shop {

// Seconds as m:ss, rounded to the nearest second; a negative time shows as 0:00.
std::string MinutesText(double seconds);

}  // namespace shop
