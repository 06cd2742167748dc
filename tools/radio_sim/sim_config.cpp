/*
 * Builds the simulated radio's default answers, turns option text into bytes and fault settings,
 * and computes the key that masks the link. The two builders cut text that is too long, so callers
 * that want an error must check lengths first. The two parsers return false instead, and only the
 * flip-erase one supplies a message.
 */
#include "tools/radio_sim/sim_config.h"

#include <algorithm>
#include <string>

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
  // Filling with 0xFF first pads whatever the two texts leave uncovered.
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
    // Tested before the store, so surplus digits never write past the buffer. On failure, out may
    // already hold some bytes.
    if (count == size) return false;
    out[count++] = static_cast<std::uint8_t>(high * 16 + digit);
    high = -1;
  }
  // A leftover half byte fails: "5A A" is refused even when one byte was wanted.
  return high < 0 && count == size;
}

bool ParseFlipErase(std::string_view text, Faults& faults, std::string& error) {
  // Set up front so that each early return carries it, and cleared on success.
  error = "--flip-erase takes ADDRESS:MASK: a block from 0x004000 to 0x01FE00 and a non-zero mask of the two "
          "address bytes, such as 0x010400:0x010000";
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  unsigned long values[2] = {};
  const std::string_view parts[2] = {text.substr(0, colon), text.substr(colon + 1)};
  for (int i = 0; i < 2; ++i) {
    const std::string part(parts[i]);
    std::size_t used = 0;
    try {
      values[i] = std::stoul(part, &used, 0);
    } catch (...) {
      return false;
    }
    if (part.empty() || used != part.size()) return false;
  }
  const unsigned long address = values[0];
  const unsigned long mask = values[1];
  if (address < 0x004000 || address > 0x01FE00 || address % 0x200 != 0) return false;
  if (mask == 0 || mask > 0xFFFF00 || (mask & 0xFF) != 0) return false;
  faults.flipEraseAddress = static_cast<std::uint32_t>(address);
  faults.flipEraseMask = static_cast<std::uint32_t>(mask);
  error.clear();
  return true;
}

// For serial 520000123456 the twelve characters add up to 0x25C, so seed 0x21 gives 0x5C ^ 0x21 =
// 0x7D.
std::uint8_t DeriveKey(const IdentityBlock& identity, std::uint8_t seed) {
  if (seed == 0) return 0;
  unsigned sum = 0;
  for (std::size_t i = 32; i <= 43; ++i) sum += identity[i];
  return static_cast<std::uint8_t>((sum & 0xFF) ^ seed);
}

}  // namespace radio_sim
