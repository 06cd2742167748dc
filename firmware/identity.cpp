// The image's identity, version text, boot identity and area sums, read from its transfer records.
#include <algorithm>
#include <cstring>
#include <string>

#include "firmware/file_extractor.h"
#include "firmware/image_layout.h"

namespace firmware {
namespace {

using RecordBlock = std::uint8_t[kMaxRecordBytes];

// Decodes a record's bytes into a zero-filled block. A 0x07 directly after a 0xFF marks the end of the
// block's meaningful bytes; what follows stays zero.
void DecodeBlock(const FirmwareRecord& record, RecordBlock& block) {
  std::fill(std::begin(block), std::end(block), std::uint8_t{0});
  const std::int32_t count = std::clamp(record.count, 0, kMaxRecordBytes);
  for (std::int32_t i = 0; i < count; ++i) {
    block[i] = DecodeByte(record.data + 2 * i);
    if (i > 0 && block[i - 1] == 0xFF && block[i] == 0x07) break;
  }
}

// The block's first bytes as text up to a zero byte, with a dot for every byte that is not printable ASCII.
std::string PrintableText(const std::uint8_t* bytes, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length && bytes[i] != 0; ++i) text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  return text;
}

}  // namespace

int CFileExtractor::CheckIdentity(const RecordList& highList, char (&version)[8]) {
  const auto it = std::find_if(highList.begin(), highList.end(),
                               [](const FirmwareRecord& r) { return r.address >= kIdentityAddress; });
  // An image without the identification block is not known to be for this radio.
  if (it == highList.end()) return Refuse("no identification block at 0x01FE00: the model's identity is missing", -1);
  RecordBlock block;
  DecodeBlock(*it, block);
  if (std::memcmp(block, kIdentityText, kIdentityLength) != 0) {
    return Refuse("another model's firmware: the identification text at " + HexNumber(static_cast<std::uint32_t>(it->address), 6) + " reads \"" +
                      PrintableText(block, kIdentityLength) + "\", not this model's",
                  -1);
  }
  constexpr std::size_t versionOffset = kVersionAddress - kIdentityAddress;
  std::memcpy(version, block + versionOffset, kVersionLength);
  return 0;
}

int CFileExtractor::ReadBootId(const RecordList& lowList, std::uint8_t (&bootId)[16]) {
  for (const FirmwareRecord& record : lowList) {
    if (record.address == kBootIdRecord) {
      RecordBlock block;
      DecodeBlock(record, block);
      std::memcpy(bootId, block + (kBootIdAddress - kBootIdRecord), kBootIdLength);
      return 0;
    }
    if (record.address >= kMidStart) return Refuse("no boot identity record at 0x003F00 in the low area", -1);
  }
  return 0;
}

int CFileExtractor::AreaSum(const RecordList& list, std::uint16_t& sum, std::int32_t start, std::int32_t end) {
  // Computed wide and folded once: every addition wraps modulo 65536.
  std::uint64_t total = 0;
  std::int64_t position = start;
  for (const FirmwareRecord& record : list) {
    if (record.address > position) total += 0xFFull * static_cast<std::uint64_t>(record.address - position);
    const std::int32_t count = std::clamp(record.count, 0, kMaxRecordBytes);
    for (std::int32_t i = 0; i < count; ++i) total += DecodeByte(record.data + 2 * i);
    position = static_cast<std::int64_t>(record.address) + count;
  }
  if (static_cast<std::int64_t>(end) + 1 > position) {
    total += 0xFFull * static_cast<std::uint64_t>(static_cast<std::int64_t>(end) + 1 - position);
  }
  sum = static_cast<std::uint16_t>(total & 0xFFFFu);
  return 0;
}

}  // namespace firmware
