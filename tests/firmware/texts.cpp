/*
 * Builds S-record and Intel HEX lines whose checksums are right or off by a chosen amount, and
 * turns parsed records back into plain bytes. Parse runs the reader over such text, and Flatten
 * reduces the resulting list to a map by address, so a test can compare contents without caring
 * how the bytes were split into records. The functions keep no state between calls.
 */
#include "tests/firmware/texts.h"

#include <cstdio>

#include "common/hex_digit.h"

namespace firmware_test {
namespace {

// The value is shifted but not masked: 0x1F in two digits passes 0x1 and then 0x1F, so the output
// relies on HexDigitChar using just the low four bits.
void AppendHex(std::string& text, std::uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) text += common::HexDigitChar(static_cast<int>(value >> (4 * i)));
}

}  // namespace

Bytes Ramp(std::size_t count, std::uint8_t first) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

std::string SLine(char type, std::uint32_t address, const Bytes& data, int addressBytes) {
  std::string line = {'S', type};
  // The count covers the address, the data and the checksum byte. With no data and three address
  // bytes it is 4, and address 0 then gives the checksum 0xFF - 4 = FB.
  const auto count = static_cast<std::uint32_t>(data.size() + static_cast<std::size_t>(addressBytes) + 1);
  std::uint32_t sum = count;
  AppendHex(line, count, 2);
  AppendHex(line, address, 2 * addressBytes);
  for (int i = 0; i < addressBytes; ++i) sum += (address >> (8 * i)) & 0xFFu;
  for (std::uint8_t b : data) {
    AppendHex(line, b, 2);
    sum += b;
  }
  AppendHex(line, 0xFFu - (sum & 0xFFu), 2);
  return line + "\n";
}

std::string S2(std::uint32_t address, const Bytes& data, int checksumDelta) {
  std::string line = SLine('2', address, data);
  const std::uint32_t checksum =
      static_cast<std::uint32_t>(std::stoul(line.substr(line.size() - 3, 2), nullptr, 16) + checksumDelta) & 0xFFu;
  // Cuts the two checksum digits and the newline, which are put back below.
  line.resize(line.size() - 3);
  AppendHex(line, checksum, 2);
  return line + "\n";
}

std::string HexLine(std::uint8_t type, std::uint16_t offset, const Bytes& data, int checksumDelta) {
  std::string line = ":";
  std::uint32_t sum = static_cast<std::uint32_t>(data.size()) + (offset >> 8u) + (offset & 0xFFu) + type;
  AppendHex(line, static_cast<std::uint32_t>(data.size()), 2);
  AppendHex(line, offset, 4);
  AppendHex(line, type, 2);
  for (std::uint8_t b : data) {
    AppendHex(line, b, 2);
    sum += b;
  }
  // Two's complement of the byte sum: type 1 with no data and offset 0 sums to 1 and ends in FF.
  // The outer mask turns 0x100 into 00 and wraps a negative delta.
  AppendHex(line, static_cast<std::uint32_t>(0x100u - (sum & 0xFFu) + static_cast<std::uint32_t>(checksumDelta)) & 0xFFu, 2);
  return line + "\n";
}

firmware::FirmwareRecord Record(std::int32_t address, const Bytes& data) {
  firmware::FirmwareRecord record;
  record.address = address;
  record.count = static_cast<std::int32_t>(data.size());
  // Each byte takes two characters of record.data; the caller keeps the data small enough to fit.
  for (std::size_t i = 0; i < data.size(); ++i) firmware::EncodeByte(data[i], record.data + 2 * i);
  return record;
}

Bytes DataOf(const firmware::FirmwareRecord& record) {
  Bytes bytes;
  for (std::int32_t i = 0; i < record.count; ++i) bytes.push_back(firmware::DecodeByte(record.data + 2 * i));
  return bytes;
}

std::map<std::int32_t, std::uint8_t> Flatten(const firmware::RecordList& list) {
  std::map<std::int32_t, std::uint8_t> bytes;
  for (const auto& record : list) {
    const Bytes data = DataOf(record);
    for (std::size_t i = 0; i < data.size(); ++i) bytes[record.address + static_cast<std::int32_t>(i)] = data[i];
  }
  return bytes;
}

int Parse(const std::string& text, firmware::RecordList& list, firmware::ImageNotices* notices) {
  firmware::CFileExtractor extractor;
  extractor.SetNotices(notices);
  extractor.SetText(text.data(), static_cast<std::int32_t>(text.size()));
  return extractor.ParseRecords(list);
}

}  // namespace firmware_test
