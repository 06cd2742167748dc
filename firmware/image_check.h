// The checking sequence an updater runs on every load: load and pack, identity, boot identity, then sums.
#pragma once
#include <cstdint>
#include <string>

#include "firmware/file_extractor.h"

namespace ui {
class CWnd;
}

namespace firmware {

inline constexpr const char* kInvalidImageText = "The firmware file selected is not valid for this model.";
inline constexpr const char* kInvalidImageCaption = "Error";

// Loads the image into the three lists and checks it; fills version and bootId as the checks go.
// Returns whether the image is valid; an invalid one shows the single "not valid" box (owned by owner).
bool LoadAndCheckImage(CFileExtractor& extractor, RecordList& midArea, RecordList& highArea, RecordList& lowArea,
                       char (&version)[8], std::uint8_t (&bootId)[16], const std::string& ownFilePath,
                       bool useOwnFile, ui::CWnd* owner = nullptr);

// The three area sums of a valid image, computed in the order middle, low, high.
void ComputeAreaSums(CFileExtractor& extractor, const RecordList& midArea, const RecordList& highArea,
                     const RecordList& lowArea, std::uint16_t& midSum, std::uint16_t& lowSum,
                     std::uint16_t& highSum);

}  // namespace firmware
