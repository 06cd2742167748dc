#pragma once
// The simulated radio's 128 KiB NOR flash: erase sets a block to 0xFF, programming can only clear bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace radio_sim {

inline constexpr std::uint32_t kFlashSize = 0x20000;
inline constexpr std::uint32_t kBlockSize = 0x200;
// The boot loader lives below this address and refuses to erase or program itself.
inline constexpr std::uint32_t kLoaderEnd = 0x000400;

enum class FlashResult {
  kOk,
  kOutOfRange,   // outside the flash or inside the loader's own blocks
  kMisaligned,   // erase address not on a block boundary, or odd program address
  kNotProgrammed // a byte would need a bit set that only an erase can set
};

class SimFlash {
 public:
  SimFlash();  // blank: every byte 0xFF

  FlashResult EraseBlock(std::uint32_t address);
  // Ands the bytes into the flash as NOR cells do and then verifies them, so a record written over
  // unerased cells is left half-programmed and reported, as a real part would be.
  FlashResult Program(std::uint32_t address, std::span<const std::uint8_t> bytes);
  // 16-bit sum of every byte from start through end (inclusive); the caller checks the range.
  std::uint16_t Sum(std::uint32_t start, std::uint32_t end) const;

  std::uint8_t At(std::uint32_t address) const { return m_bytes[address]; }
  std::span<const std::uint8_t> Bytes() const { return m_bytes; }
  std::span<std::uint8_t> MutableBytes() { return m_bytes; }

  // A raw image of exactly kFlashSize bytes. On failure the flash is unchanged and error says why.
  bool LoadFile(const std::string& path, std::string& error);
  bool SaveFile(const std::string& path, std::string& error) const;

 private:
  std::array<std::uint8_t, kFlashSize> m_bytes;
};

}  // namespace radio_sim
