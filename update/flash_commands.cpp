/*
 * Encodes erase, area check and data packets into byte arrays, with addresses high byte first;
 * nothing is sent here. RecordBytes decides whether a record is sent at all, and BuildDataRecord
 * relies on it to stay inside its buffer.
 */
#include "update/flash_commands.h"

#include "common/hex_digit.h"

namespace update {
namespace {
std::uint8_t Bits(std::int32_t value, int shift) {
  // Unsigned before the shift, so no sign bits come in: 0x01FE00 gives 0x01 at shift 16 and 0xFE
  // at shift 8.
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(value) >> shift) & 0xFFu);
}
}  // namespace

std::array<std::uint8_t, kEraseCommandSize> EraseBlockCommand(std::int32_t blockAddress) {
  // The low address byte is left out, so the address must be a multiple of 0x100; 0x003E00 goes as
  // 52 00 3E.
  return {kCmdEraseBlock, Bits(blockAddress, 16), Bits(blockAddress, 8)};
}

std::array<std::uint8_t, kAreaCheckSize> AreaCheckCommand(std::int32_t first, std::int32_t last, std::uint16_t sum) {
  return {kCmdAreaCheck,   Bits(first, 16), Bits(first, 8), Bits(first, 0), Bits(last, 16),
          Bits(last, 8),   Bits(last, 0),   static_cast<std::uint8_t>(sum >> 8),
          static_cast<std::uint8_t>(sum & 0xFFu)};
}

std::uint32_t RecordBytes(const firmware::FirmwareRecord& record) {
  // A negative count turns into a huge unsigned one and is refused by the upper limit.
  const auto count = static_cast<std::uint32_t>(record.count);
  return count >= 1 && count <= static_cast<std::uint32_t>(firmware::kMaxRecordBytes) ? count : 0;
}

std::size_t BuildDataRecord(const firmware::FirmwareRecord& record, std::array<std::uint8_t, kMaxDataRecordSize>& out) {
  const std::uint32_t count = RecordBytes(record);
  if (count == 0) return 0;
  out[0] = kCmdDataRecord;
  out[1] = Bits(record.address, 16);
  out[2] = Bits(record.address, 8);
  out[3] = Bits(record.address, 0);
  out[4] = static_cast<std::uint8_t>(count);
  unsigned sum = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    // Two hex digits make a byte, high digit first: "3F" is 3 * 16 + 15 = 63.
    const int value = common::HexDigitValue(record.data[2 * k]) * 16 + common::HexDigitValue(record.data[2 * k + 1]);
    const auto byte = static_cast<std::uint8_t>(value & 0xFF);
    out[5 + k] = byte;
    sum += byte;
  }
  // Covers the data bytes only, modulo 256: FF and 02 add up to 0x101 and give 01.
  out[5 + count] = static_cast<std::uint8_t>(sum & 0xFFu);
  return 6 + count;
}

}  // namespace update
