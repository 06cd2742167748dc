// The checking sequence an updater runs on every load: load and pack, identity, boot identity, then sums.
#pragma once
#include <cstdint>
#include <string>

#include "firmware/file_extractor.h"

#include "firmware/image_notices.h"

namespace firmware {

// Loads the image into the three lists and checks it; fills version and bootId as the checks go.
// Returns whether the image is valid. Both the reader's box and the single "not valid" box of an invalid
// image go to notices; null shows none.
bool LoadAndCheckImage(CFileExtractor& extractor, RecordList& midArea, RecordList& highArea, RecordList& lowArea,
                       char (&version)[8], std::uint8_t (&bootId)[16], const std::string& ownFilePath,
                       bool useOwnFile, ImageNotices* notices = nullptr);

// The three area sums of a valid image, computed in the order middle, low, high.
void ComputeAreaSums(CFileExtractor& extractor, const RecordList& midArea, const RecordList& highArea,
                     const RecordList& lowArea, std::uint16_t& midSum, std::uint16_t& lowSum,
                     std::uint16_t& highSum);

}  // namespace firmware
