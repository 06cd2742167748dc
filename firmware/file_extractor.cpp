// Obtaining the text and building the three areas from it.
#include "firmware/file_extractor.h"

#include <cstring>
#include <limits>

#include "build_settings.h"
#include "firmware/image_layout.h"
#include "firmware/scramble.h"
#include "firmware/text_file.h"
#include "platform/resources.h"

namespace firmware {
namespace {

struct AreaRange {
  std::int32_t start;
  std::int32_t end;
};
constexpr AreaRange kLow{kLowStart, kLowEnd};
constexpr AreaRange kMid{kMidStart, kMidEnd};
constexpr AreaRange kHigh{kHighStart, kHighEnd};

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
  if (useOwnFile) {
    if (!ReadRegularFile(m_ownFilePath, m_buffer, m_bufferLength, m_loadProblem)) return 1;
  } else {
    const auto resource = platform::FindResource(kFirmwareResourceType, kFirmwareResourceId);
    if (!resource || resource->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      return 1;
    }
    // The resource stays as linked; only the copy is unscrambled.
    auto buffer = std::make_unique<char[]>(resource->size());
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
  SkipLeadingSpace();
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
  midList.clear();
  highList.clear();
  lowList.clear();
  // Records are large values: room for them is made once instead of growing record by record.
  RecordList parsed;
  parsed.reserve(static_cast<std::size_t>(m_bufferLength / 64) + 16);
  if (ParseRecords(parsed) != 0) return 1;

  RecordList low, mid, high;
  std::size_t counts[3] = {};
  for (const FirmwareRecord& record : parsed) {
    counts[0] += InArea(record, kLow);
    counts[1] += InArea(record, kMid);
    counts[2] += InArea(record, kHigh);
  }
  low.reserve(counts[0]);
  mid.reserve(counts[1]);
  high.reserve(counts[2]);
  for (const FirmwareRecord& record : parsed) {
    // A record goes whole to the area holding its first byte; records outside the three areas are not
    // the radio's to receive.
    if (InArea(record, kLow)) {
      low.push_back(record);
    } else if (InArea(record, kMid)) {
      mid.push_back(record);
    } else if (InArea(record, kHigh)) {
      high.push_back(record);
    }
  }
  if (PackArea(low, lowList) != 0) return 1;
  if (PackArea(mid, midList) != 0) return 1;
  if (PackArea(high, highList) != 0) return 1;
  return 0;
}

}  // namespace firmware
