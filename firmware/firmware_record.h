// The in-memory firmware image: records of hexadecimal text, grouped into three flash areas.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace firmware {

// One record of an area list. The data stay hexadecimal text (two characters per byte, high nibble first);
// only the first 2 * count characters of `data` carry meaning.
struct FirmwareRecord {
  std::int32_t count = 0;
  std::int32_t address = 0;
  char data[256] = {};
  char checksum[2] = {};
};

using RecordList = std::vector<FirmwareRecord>;

// The three flash areas, inclusive address ranges.
inline constexpr std::int32_t kLowStart = 0x000400;
inline constexpr std::int32_t kLowEnd = 0x003FFF;
inline constexpr std::int32_t kMidStart = 0x004000;
inline constexpr std::int32_t kMidEnd = 0x007FFF;
inline constexpr std::int32_t kHighStart = 0x008000;
inline constexpr std::int32_t kHighEnd = 0x01FFFF;

// Most data bytes one transfer record (and one file record) may carry.
inline constexpr std::int32_t kMaxRecordBytes = 128;

// Decodes the byte held by the two hexadecimal characters at `pair`.
std::uint8_t DecodeByte(const char* pair);

// Writes `value` as two upper-case hexadecimal characters at `pair`.
void EncodeByte(std::uint8_t value, char* pair);

// "0x" and `digits` upper-case hexadecimal digits of value (more when it needs them), as the reasons for a
// refused image write addresses and bytes.
std::string HexNumber(std::uint32_t value, int digits);

}  // namespace firmware
