// Line speeds in bits per second and the termios speed codes that stand for them. Only the standard
// rates have a code; anything else has none, so a caller can refuse it instead of sending a wrong speed.
#pragma once
#include <termios.h>

#include <cstdint>
#include <optional>

namespace platform {

std::optional<speed_t> SpeedOfBaud(std::uint32_t baud);
std::optional<std::uint32_t> BaudOfSpeed(speed_t speed);

}  // namespace platform
