#include "tools/radio_sim/sim_config.h"

#include <algorithm>

#include "build_settings.h"

namespace radio_sim {

SimConfig DefaultConfig() {
  SimConfig config;
  config.identity = MakeIdentity("PZR7190E", "520000123456");
  config.versionSource = RecordSource::kFixed;
  config.version = TextRecord("E1.00.00");
  // A blank loader block reads as 0xFF, which never matches an image: the first Write is a full update.
  config.bootIdSource = RecordSource::kFromFlash;
  config.bootId.fill(0xFF);
  config.accessCode = hlx520::build::kBootAccessCode;
  return config;
}

IdentityBlock MakeIdentity(std::string_view model, std::string_view serial) {
  IdentityBlock block;
  block.fill(0xFF);
  std::copy_n(model.begin(), std::min<std::size_t>(model.size(), 8), block.begin());
  std::copy_n(serial.begin(), std::min<std::size_t>(serial.size(), 12), block.begin() + 32);
  return block;
}

Record16 TextRecord(std::string_view text) {
  Record16 record{};
  std::copy_n(text.begin(), std::min(text.size(), record.size()), record.begin());
  return record;
}

bool ParseHexBytes(std::string_view hex, std::uint8_t* out, std::size_t size) {
  std::size_t count = 0;
  int high = -1;
  for (char c : hex) {
    if (c == ' ' || c == ':' || c == '-') continue;
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    if (high < 0) {
      high = digit;
      continue;
    }
    if (count == size) return false;
    out[count++] = static_cast<std::uint8_t>(high * 16 + digit);
    high = -1;
  }
  return high < 0 && count == size;
}

std::uint8_t DeriveKey(const IdentityBlock& identity, std::uint8_t seed) {
  if (seed == 0) return 0;
  unsigned sum = 0;
  for (std::size_t i = 32; i <= 43; ++i) sum += identity[i];
  return static_cast<std::uint8_t>((sum & 0xFF) ^ seed);
}

}  // namespace radio_sim
