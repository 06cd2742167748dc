// libFuzzer target: any text through the reader, the packing of the three areas, the identity checks and
// the sums. Every list that packing yields must hold well-formed transfer records.
#include <cstdint>
#include <cstdlib>

#include "firmware/file_extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1u << 20) return 0;
  firmware::CFileExtractor extractor;
  extractor.SetText(reinterpret_cast<const char*>(data), static_cast<std::int32_t>(size));
  firmware::RecordList mid, high, low;
  if (extractor.BuildAreas(mid, high, low) != 0) return 0;
  for (const firmware::RecordList* area : {&low, &mid, &high}) {
    std::int32_t end = -1;
    for (const auto& record : *area) {
      const bool wellFormed = record.address % 2 == 0 && record.count % 4 == 0 && record.count > 0 &&
                              record.count <= firmware::kMaxRecordBytes && record.address >= end;
      if (!wellFormed) std::abort();
      end = record.address + record.count;
    }
  }
  char version[8] = {};
  std::uint8_t bootId[16] = {};
  std::uint16_t sum = 0;
  extractor.CheckIdentity(high, version);
  extractor.ReadBootId(low, bootId);
  extractor.AreaSum(mid, sum, firmware::kMidStart, firmware::kMidEnd);
  extractor.AreaSum(low, sum, firmware::kLowStart, firmware::kLowEnd);
  extractor.AreaSum(high, sum, firmware::kHighStart, firmware::kHighEnd);
  return 0;
}
