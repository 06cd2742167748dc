// Packing one area's parsed records into transfer records: even address, a multiple of 4 bytes, at most
// 128 bytes, ascending and without overlap. Holes and ends are filled with 0xFF.
#include <algorithm>
#include <cstring>

#include "firmware/file_extractor.h"

namespace firmware {
namespace {

constexpr char kFillPair[2] = {'F', 'F'};

void AppendFill(FirmwareRecord& record, std::int32_t bytes) {
  for (std::int32_t i = 0; i < bytes; ++i) {
    std::memcpy(record.data + 2 * record.count, kFillPair, 2);
    ++record.count;
  }
}

// Moves up to `wanted` bytes from the front of `from` to the end of `to`; returns how many moved.
std::int32_t MoveFront(FirmwareRecord& from, FirmwareRecord& to, std::int32_t wanted) {
  const std::int32_t moved = std::min(wanted, from.count);
  if (moved <= 0) return 0;
  std::memcpy(to.data + 2 * to.count, from.data, static_cast<std::size_t>(2 * moved));
  to.count += moved;
  std::memmove(from.data, from.data + 2 * moved, static_cast<std::size_t>(2 * (from.count - moved)));
  from.count -= moved;
  from.address += moved;
  return moved;
}

std::int32_t End(const FirmwareRecord& record) { return record.address + record.count; }

}  // namespace

void CFileExtractor::Emit() {
  m_transferList->push_back(m_open);
  m_emittedEnd = End(m_open);
  m_open = FirmwareRecord{};
}

int CFileExtractor::PackArea(const RecordList& parsedRecords, RecordList& transferList) {
  m_open = FirmwareRecord{};
  m_transferList = &transferList;
  m_emittedEnd = -1;
  const std::size_t n = parsedRecords.size();
  transferList.reserve(transferList.size() + n);
  // Both working records may lose bytes from the front, so each parsed record is taken over from the
  // previous turn's following record.
  FirmwareRecord following = n > 0 ? parsedRecords[0] : FirmwareRecord{};
  int result = 0;
  for (std::size_t i = 0; i < n && result == 0; ++i) {
    FirmwareRecord current = following;
    following = i + 1 < n ? parsedRecords[i + 1] : FirmwareRecord{};
    if (current.count <= 0) continue;  // used up by the previous close, or a record without data
    // A record reaching back into emitted transfer records would be written out of order or lost.
    if (m_emittedEnd >= 0 && current.address < m_emittedEnd) {
      result = 1;
    } else if (m_open.count == 0) {
      result = StartFrom(current, std::nullopt);
    } else if (m_open.count == kMaxRecordBytes) {
      result = FlushFullRecord();
      if (result == 0) result = current.address < m_emittedEnd ? 1 : StartFrom(current, std::nullopt);
    } else if (current.address == End(m_open)) {
      if (m_open.count + current.count <= kMaxRecordBytes) {
        result = AppendRecord(current);
      } else {
        const std::int32_t restStart = m_open.address + kMaxRecordBytes;
        MoveFront(current, m_open, kMaxRecordBytes - m_open.count);
        Emit();
        m_open = current;
        m_open.address = restStart;
      }
    } else {
      result = CloseRecord(current, following);
      if (result == 0 && current.count > 0) result = StartFrom(current, m_emittedEnd);
    }
  }
  if (result == 0 && m_open.count > 0) result = FinishArea();
  m_transferList = nullptr;
  return result;
}

int CFileExtractor::StartRecord(FirmwareRecord& current, std::optional<std::int32_t> floor) {
  if (current.address % 2 == 0) {
    m_open = current;
    current.count = 0;
    return 0;
  }
  if (floor && current.address - 1 < *floor) return 1;
  m_open = FirmwareRecord{};
  m_open.address = current.address - 1;
  std::memcpy(m_open.checksum, current.checksum, 2);
  AppendFill(m_open, 1);
  // A full record at an odd address does not fit behind the leading 0xFF: its last byte stays in
  // `current` and starts the next transfer record.
  MoveFront(current, m_open, kMaxRecordBytes - 1);
  return 0;
}

int CFileExtractor::StartFrom(FirmwareRecord& current, std::optional<std::int32_t> floor) {
  int result = StartRecord(current, floor);
  if (result == 0 && current.count > 0) {
    result = FlushFullRecord();
    if (result == 0) result = StartRecord(current, std::nullopt);
  }
  return result;
}

int CFileExtractor::AppendRecord(const FirmwareRecord& current) {
  if (m_open.count + current.count > kMaxRecordBytes) return 1;
  std::memcpy(m_open.data + 2 * m_open.count, current.data, static_cast<std::size_t>(2 * current.count));
  m_open.count += current.count;
  return 0;
}

int CFileExtractor::FlushFullRecord() {
  if (m_open.address % 2 != 0) return 1;
  Emit();
  return 0;
}

int CFileExtractor::CloseRecord(FirmwareRecord& current, FirmwareRecord& following) {
  if (m_open.address % 2 != 0) return 1;
  const std::int32_t room = kMaxRecordBytes - m_open.count;
  const std::int32_t gap = current.address - End(m_open);
  if (gap >= room) {
    AppendFill(m_open, (4 - m_open.count % 4) % 4);
  } else if (gap > 0) {
    AppendFill(m_open, gap);
  } else if (gap < 0) {
    // The later record wins where it overlaps the open one; a record starting at or before the open one,
    // or ending inside it, would silently drop bytes, so the image is refused.
    if (current.address <= m_open.address || End(current) < End(m_open)) return 1;
    m_open.count = current.address - m_open.address;
  }
  if (m_open.count % 4 != 0) {
    std::int32_t need = 4 - m_open.count % 4;
    need -= MoveFront(current, m_open, need);
    if (need > 0 && following.count > 0 && following.address == End(m_open)) {
      need -= MoveFront(following, m_open, need);
    }
    // A later record starting inside this fill is refused by PackArea, so no file byte is overwritten.
    AppendFill(m_open, need);
  }
  Emit();
  return 0;
}

int CFileExtractor::FinishArea() {
  if (m_open.address % 2 != 0) return 1;
  if (m_open.count % 4 != 0) {
    const std::int32_t padded = m_open.count + 4 - m_open.count % 4;
    const std::int32_t start = m_open.address;
    const std::int32_t limit = start < 0x013FFF ? 0x013FFF : (start <= 0x0EFFFE ? 0x0EFFFF : 0x0FFFFF);
    if (start + padded >= limit) return 1;
    AppendFill(m_open, padded - m_open.count);
  }
  Emit();
  return 0;
}

}  // namespace firmware
