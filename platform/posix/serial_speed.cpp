/*
 * Both lookups scan one table of code and rate pairs, so a rate turned into a code turns back into
 * the same rate.
 */
#include "platform/posix/serial_speed.h"

namespace platform {
namespace {

struct SpeedPair {
  speed_t speed;
  std::uint32_t baud;
};

constexpr SpeedPair kSpeeds[] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

}  // namespace

// The match is exact: 9600 gives B9600, but 9601 gives nothing and Configure fails with EINVAL.
std::optional<speed_t> SpeedOfBaud(std::uint32_t baud) {
  for (const SpeedPair& p : kSpeeds) {
    if (p.baud == baud) return p.speed;
  }
  return std::nullopt;
}

// A code without a row, such as B0, gives nothing, which SettingsOf reports as baud 0.
std::optional<std::uint32_t> BaudOfSpeed(speed_t speed) {
  for (const SpeedPair& p : kSpeeds) {
    if (p.speed == speed) return p.baud;
  }
  return std::nullopt;
}

}  // namespace platform
