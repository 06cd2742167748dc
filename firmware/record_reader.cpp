// Reading a firmware text: Motorola S-records with 24-bit addresses, or Intel HEX.
// Every read is bounded by the text's length; a text that ends before its terminating record fails.
#include <cstring>
#include <string>

#include "common/hex_digit.h"
#include "firmware/file_extractor.h"

namespace firmware {
namespace {

// A tab is not blank: one standing where a record should start gets the text refused.
bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r'; }

constexpr std::uint32_t kSRecordMaxAddress = 0x0FFFFF;
constexpr std::uint32_t kHexMaxAddress = 0x01FFFF;

constexpr const char* kCutShort = "the text ends inside this record";
constexpr const char* kNoSEnd = "the text ends before its end record (S5, S7 or S8)";
constexpr const char* kNoHexEnd = "the text ends before its end-of-file record (type 01)";

}  // namespace

// False means the text is used up. Inside the parsers' loops that is a failure, because only an
// end record leaves them with 0.
bool CFileExtractor::SkipBlanks() {
  while (m_cursor < m_bufferLength && IsBlank(m_buffer[m_cursor])) ++m_cursor;
  return m_cursor < m_bufferLength;
}

// Stops on the mark, not behind it, so the next turn of a parser's loop finds its record start
// there. A cursor already on the mark does not move.
bool CFileExtractor::SkipTo(char mark) {
  while (m_cursor < m_bufferLength && m_buffer[m_cursor] != mark) ++m_cursor;
  return m_cursor < m_bufferLength;
}

// The length is checked for all digits at once, so a failed read leaves both the cursor and
// `value` as they were. The widest read here is 6 digits, which fits 32 bits.
bool CFileExtractor::ReadHexValue(int digits, std::uint32_t& value) {
  if (m_bufferLength - m_cursor < digits) return false;
  value = 0;
  for (int i = 0; i < digits; ++i) {
    value = value * 16 + static_cast<std::uint32_t>(common::HexDigitValue(m_buffer[m_cursor++]));
  }
  return true;
}

// The characters stay hex text, two per byte, and are decoded later with DecodeByte. The target's
// size is not known here: callers must limit the count first.
bool CFileExtractor::CopyHexText(char* target, int characters) {
  if (m_bufferLength - m_cursor < characters) return false;
  std::memcpy(target, m_buffer.get() + m_cursor, static_cast<std::size_t>(characters));
  m_cursor += characters;
  return true;
}

// The first character that is not blank picks the format for the whole text. Records taken before
// a later refusal are not taken back here, so the list counts only with a result of 0.
int CFileExtractor::ParseRecords(RecordList& list) {
  m_recordStart = m_cursor;
  if (!m_buffer || !SkipBlanks()) return Refuse("the file is empty", -1);
  m_recordStart = m_cursor;
  if (m_buffer[m_cursor] == 'S') return ParseSRecords(list);
  if (m_buffer[m_cursor] == ':') return ParseIntelHex(list);
  return RefuseRecord("neither S-records nor Intel HEX: the first record must start with \"S\" or \":\"");
}

int CFileExtractor::ParseSRecords(RecordList& list) {
  bool header = false;
  for (;;) {
    if (!SkipBlanks()) return Refuse(kNoSEnd, -1);
    m_recordStart = m_cursor;
    // The cursor stands right behind the last data record's checksum, so stray characters left on
    // that line are refused here.
    if (m_buffer[m_cursor] != 'S') return RefuseRecord("no S-record starts here");
    ++m_cursor;
    if (m_cursor >= m_bufferLength) return RefuseRecord(kCutShort);
    const char type = m_buffer[m_cursor++];
    if (type == '0') {
      if (header) return RefuseRecord("a second S0 header");
      header = true;
      // The header's count and checksum are not read. Its hex digits contain no S, so the skip
      // ends at the next record.
      if (!SkipTo('S')) return Refuse(kNoSEnd, -1);
      continue;
    }
    if (type == '5' || type == '7' || type == '8') {
      return header ? 0 : RefuseRecord(std::string("an S") + type + " end record before the S0 header");
    }
    // S1 and S3 data would be lost if passed over, and other types do not belong in this text: fail.
    if (type != '2') {
      return RefuseRecord(std::string("record type S") + type +
                          ": only S0, S2 (24-bit addresses) and S5, S7 or S8 are read");
    }
    if (!header) return RefuseRecord("an S2 data record before the S0 header");

    std::uint32_t byteCount = 0, address = 0, checksum = 0;
    if (!ReadHexValue(2, byteCount)) return RefuseRecord(kCutShort);
    // The count covers three address bytes and the checksum besides the data: 0x24 is 36, which
    // leaves 32 data bytes. Without this check a count of 3 would wrap to 4294967295 and be
    // reported as that many data bytes.
    if (byteCount < 4) return RefuseRecord("byte count " + std::to_string(byteCount) + " is too small for an S2 record");
    const std::uint32_t count = byteCount - 4;
    if (count > static_cast<std::uint32_t>(kMaxRecordBytes)) {
      return RefuseRecord(std::to_string(count) + " data bytes in one record, more than 128");
    }
    if (!ReadHexValue(6, address)) return RefuseRecord(kCutShort);
    FirmwareRecord record;
    record.count = static_cast<std::int32_t>(count);
    record.address = static_cast<std::int32_t>(address);
    if (!CopyHexText(record.data, record.count * 2) || !CopyHexText(record.checksum, 2)) return RefuseRecord(kCutShort);

    // The checksum is the complement of the low byte of this sum. For S20501000012 the sum is 0x05
    // + 0x01 + 0x12 = 0x18, so the wanted checksum is 0xE7.
    std::uint32_t sum = byteCount + (address >> 16) + ((address >> 8) & 0xFFu) + (address & 0xFFu);
    for (std::int32_t i = 0; i < record.count; ++i) sum += DecodeByte(record.data + 2 * i);
    checksum = DecodeByte(record.checksum);
    const std::uint32_t wanted = (0xFFu - (sum & 0xFFu)) & 0xFFu;
    if (wanted != checksum) {
      return RefuseRecord("checksum " + HexNumber(checksum, 2) + " does not match the record's bytes (" + HexNumber(wanted, 2) + ")");
    }
    // Tested after the checksum, so a damaged address digit is reported as a checksum mismatch and
    // not as a wrong address.
    if (address == 0 || address > kSRecordMaxAddress) {
      return RefuseRecord("address " + HexNumber(address, 6) + " is outside the flash (0x000001 to 0x0FFFFF)");
    }
    Take(list, record);
  }
}

// The base holds for all data records until the next type 02 or 04 replaces it. It starts at 0, so
// a text without either uses its 16-bit offsets as addresses.
int CFileExtractor::ParseIntelHex(RecordList& list) {
  std::uint32_t base = 0;
  bool first = true;
  for (;;) {
    if (!SkipBlanks()) return Refuse(kNoHexEnd, -1);
    m_recordStart = m_cursor;
    if (m_buffer[m_cursor] != ':') return RefuseRecord("no Intel HEX record starts here");
    // The record type stands after the mark, the count (2) and the offset (4).
    if (m_bufferLength - m_cursor < 9) return RefuseRecord(kCutShort);
    // The type is looked at without moving the cursor, since a leading record of another type is
    // skipped whole.
    const char t0 = m_buffer[m_cursor + 7];
    const char t1 = m_buffer[m_cursor + 8];
    const bool standard = t0 == '0' && t1 >= '0' && t1 <= '5';
    if (first) {
      first = false;
      // A leading record of a type of its own is a header; the standard types are read like any other.
      if (!standard) {
        // Without this step SkipTo would stop at once on the header's own mark.
        ++m_cursor;
        if (!SkipTo(':')) return Refuse(kNoHexEnd, -1);
        continue;
      }
    }
    if (!standard) {
      if (m_notices != nullptr) m_notices->UnknownFile();
      return RefuseRecord(std::string("record type ") + t0 + t1 + ": only types 00 to 05 are read");
    }
    ++m_cursor;
    std::uint32_t count = 0, offset = 0, type = 0;
    if (!ReadHexValue(2, count) || !ReadHexValue(4, offset) || !ReadHexValue(2, type)) return RefuseRecord(kCutShort);

    switch (t1) {
      case '0': {
        if (count > static_cast<std::uint32_t>(kMaxRecordBytes)) {
          return RefuseRecord(std::to_string(count) + " data bytes in one record, more than 128");
        }
        // Added in 64 bits, so the sum cannot wrap back into the allowed range. Base 0x010000 and
        // offset 0xFE00 give 0x01FE00.
        const std::uint64_t address = static_cast<std::uint64_t>(base) + offset;
        if (address > kHexMaxAddress) {
          return RefuseRecord("address " + HexNumber(static_cast<std::uint32_t>(std::min<std::uint64_t>(address, 0xFFFFFFFFu)), 6) +
                              " is beyond the high area's end 0x01FFFF");
        }
        FirmwareRecord record;
        record.count = static_cast<std::int32_t>(count);
        record.address = static_cast<std::int32_t>(address);
        if (!CopyHexText(record.data, record.count * 2) || !CopyHexText(record.checksum, 2)) return RefuseRecord(kCutShort);
        // Every byte of a record, checksum included, adds up to 0: a damaged line is never written.
        std::uint32_t sum = count + (offset >> 8) + (offset & 0xFFu) + type + DecodeByte(record.checksum);
        for (std::int32_t i = 0; i < record.count; ++i) sum += DecodeByte(record.data + 2 * i);
        if ((sum & 0xFFu) != 0) {
          // `sum` already includes the given checksum, so the difference is the negated sum of the
          // other bytes, which is the right checksum. With other bytes adding up to 0x13 and 0xEE
          // given, 0xEE - 0x101 leaves 0xED.
          const std::uint32_t given = DecodeByte(record.checksum);
          return RefuseRecord("checksum " + HexNumber(given, 2) + " does not match the record's bytes (" +
                              HexNumber((given - sum) & 0xFFu, 2) + ")");
        }
        Take(list, record);
        break;
      }
      case '1':
        // Nothing behind the type field is read, neither this record's checksum nor text after it.
        return 0;
      case '2':
      case '4': {
        std::uint32_t value = 0;
        if (!ReadHexValue(4, value)) return RefuseRecord(kCutShort);
        // Type 02 counts in 16-byte steps and type 04 in 64 KiB steps: 0x1000 and 0x0001 both give
        // 0x010000.
        base = t1 == '2' ? value * 16u : value * 65536u;
        if (!SkipTo(':')) return Refuse(kNoHexEnd, -1);
        break;
      }
      default:  // start addresses carry nothing for the radio
        if (!SkipTo(':')) return Refuse(kNoHexEnd, -1);
        break;
    }
  }
}

}  // namespace firmware
