// The symmetric scrambling of the embedded firmware text. Header-only so that the build-time resource tool
// and the updater share the very same transform.
#pragma once
#include <cstdint>

namespace firmware {

// XORs the buffer, taken as 16-bit words low byte first, with a key that grows by `step` after each word.
// An odd last byte takes the key's low byte. Applying it twice gives the buffer back.
inline void ScrambleBytes(unsigned char* buffer, std::int64_t length, std::uint16_t key, std::uint16_t step) {
  if (buffer == nullptr || length <= 0) return;
  std::int64_t i = 0;
  for (; i + 1 < length; i += 2) {
    buffer[i] = static_cast<unsigned char>(buffer[i] ^ (key & 0xFFu));
    buffer[i + 1] = static_cast<unsigned char>(buffer[i + 1] ^ (key >> 8));
    key = static_cast<std::uint16_t>(key + step);
  }
  if (i < length) buffer[i] = static_cast<unsigned char>(buffer[i] ^ (key & 0xFFu));
}

}  // namespace firmware
