/*
 * Keeps the simulated flash in one array and changes it by NOR rules: an erase fills a whole block
 * with ones, and programming ands data into what is there, so a cleared bit stays cleared until
 * its block is erased. Both check alignment first and range second, and a refused call leaves the
 * array alone. Loading an image bypasses these rules and replaces everything, the loader's blocks
 * included.
 */
#include "tools/radio_sim/sim_flash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace radio_sim {

SimFlash::SimFlash() { m_bytes.fill(0xFF); }

FlashResult SimFlash::EraseBlock(std::uint32_t address) {
  if (address % kBlockSize != 0) return FlashResult::kMisaligned;
  if (address < kLoaderEnd || address >= kFlashSize) return FlashResult::kOutOfRange;
  std::memset(m_bytes.data() + address, 0xFF, kBlockSize);
  return FlashResult::kOk;
}

FlashResult SimFlash::Program(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  if (address % 2 != 0) return FlashResult::kMisaligned;
  // The subtraction cannot wrap, because address is already known to be below kFlashSize; at
  // 0x1FFFE it leaves room for 2 bytes.
  if (address < kLoaderEnd || address >= kFlashSize || bytes.size() > kFlashSize - address) {
    return FlashResult::kOutOfRange;
  }
  bool exact = true;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::uint8_t& cell = m_bytes[address + i];
    // A cell holding 0xF0 programmed with 0x1F becomes 0x10, which makes the result
    // kNotProgrammed, yet the remaining bytes are still programmed.
    cell = static_cast<std::uint8_t>(cell & bytes[i]);
    exact = exact && cell == bytes[i];
  }
  return exact ? FlashResult::kOk : FlashResult::kNotProgrammed;
}

std::uint16_t SimFlash::Sum(std::uint32_t start, std::uint32_t end) const {
  std::uint16_t sum = 0;
  // The total wraps modulo 65536: a blank block adds 512 * 255 = 130560 and yields 0xFE00.
  for (std::uint32_t a = start; a <= end && a < kFlashSize; ++a) {
    sum = static_cast<std::uint16_t>(sum + m_bytes[a]);
  }
  return sum;
}

bool SimFlash::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open flash image " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() != kFlashSize) {
    error = "flash image " + path + " holds " + std::to_string(data.size()) + " bytes, not " +
            std::to_string(kFlashSize);
    return false;
  }
  std::memcpy(m_bytes.data(), data.data(), kFlashSize);
  return true;
}

bool SimFlash::SaveFile(const std::string& path, std::string& error) const {
  // Written beside the target and renamed, so a reader never sees half an image.
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write flash image " + temp + ": " + std::strerror(errno);
      return false;
    }
    out.write(reinterpret_cast<const char*>(m_bytes.data()), kFlashSize);
    out.flush();
    // Tested after the flush, so a buffered write that fails is noticed before the rename replaces
    // the old image.
    if (!out) {
      error = "cannot write flash image " + temp;
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace radio_sim
