/*
 * Chains the extractor's load and checks into one verdict; a later call sums the filled lists.
 */
#include "firmware/image_check.h"

#include "firmware/firmware_record.h"

namespace firmware {

bool LoadAndCheckImage(CFileExtractor& extractor, RecordList& midArea, RecordList& highArea, RecordList& lowArea,
                       char (&version)[8], std::uint8_t (&bootId)[16], const std::string& ownFilePath,
                       bool useOwnFile, ImageNotices* notices) {
  // The extractor keeps this pointer after the return.
  extractor.SetNotices(notices);
  // The first failing step skips the rest, so on false version and bootId may be unwritten.
  const bool valid = extractor.LoadImage(midArea, highArea, lowArea, ownFilePath, useOwnFile) == 0 &&
                     extractor.CheckIdentity(highArea, version) == 0 &&
                     extractor.ReadBootId(lowArea, bootId) == 0;
  if (!valid && notices != nullptr) notices->InvalidImage();
  return valid;
}

void ComputeAreaSums(CFileExtractor& extractor, const RecordList& midArea, const RecordList& highArea,
                     const RecordList& lowArea, std::uint16_t& midSum, std::uint16_t& lowSum,
                     std::uint16_t& highSum) {
  // Bytes no record covers count as 0xFF, so an empty middle area of 0x4000 bytes sums to 0xC000.
  extractor.AreaSum(midArea, midSum, kMidStart, kMidEnd);
  extractor.AreaSum(lowArea, lowSum, kLowStart, kLowEnd);
  extractor.AreaSum(highArea, highSum, kHighStart, kHighEnd);
}

}  // namespace firmware
