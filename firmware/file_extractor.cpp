// Obtaining the text and building the three areas from it.
#include "firmware/file_extractor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "build_settings.h"
#include "firmware/image_layout.h"
#include "firmware/scramble.h"
#include "firmware/text_file.h"
#include "resources/resources.h"

namespace firmware {
namespace {

struct AreaRange {
  std::int32_t start;
  std::int32_t end;
};
constexpr AreaRange kLow{kLowStart, kLowEnd};
constexpr AreaRange kMid{kMidStart, kMidEnd};
constexpr AreaRange kHigh{kHighStart, kHighEnd};
constexpr std::int32_t kAreaBytes = (kLowEnd - kLowStart + 1) + (kMidEnd - kMidStart + 1) + (kHighEnd - kHighStart + 1);

bool InArea(const FirmwareRecord& record, AreaRange area) {
  return record.address >= area.start && record.address <= area.end;
}

}  // namespace

int CFileExtractor::LoadImage(RecordList& midList, RecordList& highList, RecordList& lowList,
                              const std::string& ownFilePath, bool useOwnFile) {
  m_ownFilePath = ownFilePath;
  if (LoadText(useOwnFile) != 0) return 1;
  return BuildAreas(midList, highList, lowList);
}

int CFileExtractor::LoadText(bool useOwnFile) {
  m_loadProblem.clear();
  m_refusal = Refusal{};
  if (useOwnFile) {
    FileBytes file = ReadRegularFile(m_ownFilePath, kMaxOwnFileBytes);
    if (!file.problem.empty()) {
      m_loadProblem = std::move(file.problem);
      return 1;
    }
    m_buffer = std::move(file.bytes);
    m_bufferLength = file.length;
  } else {
    const auto resource = res::FindResource(kFirmwareResourceType, kFirmwareResourceId);
    if (!resource || resource->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      return 1;
    }
    // The resource stays as linked; only the copy is unscrambled.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[resource->size()]);
    if (!buffer) return 1;
    if (!resource->empty()) std::memcpy(buffer.get(), resource->data(), resource->size());
    m_buffer = std::move(buffer);
    m_bufferLength = static_cast<std::int32_t>(resource->size());
    Descramble(m_buffer.get(), m_bufferLength);
  }
  SkipLeadingSpace();
  return 0;
}

void CFileExtractor::SetText(const char* text, std::int32_t length) {
  if (length < 0) length = 0;
  auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(length));
  if (length > 0) std::memcpy(buffer.get(), text, static_cast<std::size_t>(length));
  m_buffer = std::move(buffer);
  m_bufferLength = length;
  m_refusal = Refusal{};
  SkipLeadingSpace();
}

std::string_view CFileExtractor::Text() const {
  if (!m_buffer) return {};
  return {m_buffer.get(), static_cast<std::size_t>(m_bufferLength)};
}

int CFileExtractor::LineAt(std::int32_t offset) const {
  const std::string_view text = Text().substr(0, static_cast<std::size_t>(std::max(offset, 0)));
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

int CFileExtractor::Refuse(std::string reason, std::int32_t offset) {
  if (m_refusal.reason.empty()) m_refusal = Refusal{std::move(reason), offset};
  return 1;
}

void CFileExtractor::SkipLeadingSpace() {
  m_cursor = 0;
  while (m_cursor < m_bufferLength && (m_buffer[m_cursor] == ' ' || m_buffer[m_cursor] == '\n')) ++m_cursor;
}

void CFileExtractor::Descramble(char* buffer, std::int32_t length) {
  ScrambleBytes(reinterpret_cast<unsigned char*>(buffer), length, hlx520::build::kScrambleKey,
                hlx520::build::kScrambleStep);
}

int CFileExtractor::BuildAreas(RecordList& midList, RecordList& highList, RecordList& lowList) {
  // A text whose records do not fit in memory is no image for the radio; the caller sees a failure.
  try {
    return BuildAreasFromText(midList, highList, lowList);
  } catch (const std::bad_alloc&) {
    m_areaLists[0] = m_areaLists[1] = m_areaLists[2] = nullptr;
    return 1;
  }
}

int CFileExtractor::BuildAreasFromText(RecordList& midList, RecordList& highList, RecordList& lowList) {
  midList.clear();
  highList.clear();
  lowList.clear();
  RecordList low, mid, high;
  m_areaLists[0] = &low;
  m_areaLists[1] = &mid;
  m_areaLists[2] = &high;
  m_areaDataRecords = 0;
  m_areasOverflow = false;
  RecordList unused;
  const int parsed = ParseRecords(unused);
  m_areaLists[0] = m_areaLists[1] = m_areaLists[2] = nullptr;
  // Too many records with data cannot be packed in ascending order; the text is read to its end all the
  // same, so that it fails exactly where and how it would have failed otherwise.
  if (parsed != 0) return 1;
  if (m_areasOverflow) return Refuse("more data records than the flash areas have bytes", -1);
  const struct {
    const char* name;
    const RecordList& parsed;
    RecordList& packed;
  } areas[] = {{"low", low, lowList}, {"middle", mid, midList}, {"high", high, highList}};
  for (const auto& area : areas) {
    if (PackArea(area.parsed, area.packed) == 0) continue;
    // The records keep no line of their own; the address where packing stopped leads to it.
    const std::int32_t where = m_open.count > 0 ? m_open.address : std::max(m_emittedEnd, 0);
    return Refuse(std::string("the ") + area.name + " area's records cannot be packed near " +
                      HexNumber(static_cast<std::uint32_t>(where), 6) +
                      " (they overlap, go back, or an odd start falls into the record before)",
                  -1);
  }
  return 0;
}

void CFileExtractor::Take(RecordList& list, const FirmwareRecord& record) {
  if (m_areaLists[0] == nullptr) {
    list.push_back(record);
    return;
  }
  // A record goes whole to the area holding its first byte; records outside the three areas are not the
  // radio's to receive.
  RecordList* area = InArea(record, kLow) ? m_areaLists[0]
                     : InArea(record, kMid) ? m_areaLists[1]
                     : InArea(record, kHigh) ? m_areaLists[2]
                                             : nullptr;
  if (area == nullptr || m_areasOverflow) return;
  if (record.count <= 0) {
    // Packing passes over records without data, so a run of them in an area acts as one.
    if (!area->empty() && area->back().count <= 0) return;
  } else if (++m_areaDataRecords > kAreaBytes) {
    // Packing needs ascending start addresses within the areas, so there cannot be more records with
    // data than the areas have bytes.
    m_areasOverflow = true;
    return;
  }
  area->push_back(record);
}

}  // namespace firmware
