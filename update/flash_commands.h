// The flash packets of an update, as bytes before the link scrambles them: erase block 'R', area check
// 0xF3 and data record 'X'; and the runs of erase blocks and the areas that the steps walk through.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "firmware/firmware_record.h"

namespace update {

inline constexpr std::uint8_t kCmdEraseBlock = 0x52;  // 'R'
inline constexpr std::uint8_t kCmdAreaCheck = 0xF3;
inline constexpr std::uint8_t kCmdDataRecord = 0x58;  // 'X'
inline constexpr std::uint8_t kCmdBootId = 0x40;

inline constexpr std::int32_t kEraseBlockSize = 0x200;
inline constexpr std::size_t kEraseCommandSize = 3;
inline constexpr std::size_t kAreaCheckSize = 9;
// 'X', three address bytes, the count, up to 128 data bytes and their sum.
inline constexpr std::size_t kMaxDataRecordSize = 6 + static_cast<std::size_t>(firmware::kMaxRecordBytes);

// Erase blocks from `top` down to `bottom`, both block addresses, sent highest first.
struct EraseRun {
  std::int32_t top;
  std::int32_t bottom;
  constexpr int Blocks() const { return (top - bottom) / kEraseBlockSize + 1; }
};
inline constexpr EraseRun kFirstLowBlock{0x000400, 0x000400};
inline constexpr EraseRun kLowBlocks{0x003E00, 0x000400};
inline constexpr EraseRun kMainBlocks{0x01FE00, 0x004000};

std::array<std::uint8_t, kEraseCommandSize> EraseBlockCommand(std::int32_t blockAddress);

// First and last address of an area, sent with its 16-bit sum, high byte first.
std::array<std::uint8_t, kAreaCheckSize> AreaCheckCommand(std::int32_t first, std::int32_t last, std::uint16_t sum);

// The data bytes a record puts on the line: its count, or 0 for a record that is not sent (count 0, or
// above 128 taken as an unsigned number).
std::uint32_t RecordBytes(const firmware::FirmwareRecord& record);

// The data record of `record` in `out`; returns its length, or 0 for a record that is not sent
// (count 0, or above 128 taken as an unsigned number).
std::size_t BuildDataRecord(const firmware::FirmwareRecord& record, std::array<std::uint8_t, kMaxDataRecordSize>& out);

}  // namespace update
