/*
 * Hashes the extractor's text whole; the embedded image is first loaded through LoadText, and a
 * failed load gives an empty string.
 */
#include "firmware/image_digest.h"

#include "common/sha256.h"

namespace firmware {

std::string TextSha256(const CFileExtractor& extractor) {
  if (extractor.Text().data() == nullptr) return "";
  return common::Sha256Hex(extractor.Text());
}

std::string EmbeddedImageSha256() {
  CFileExtractor extractor;
  if (extractor.LoadText(false) != 0) return "";
  return TextSha256(extractor);
}

}  // namespace firmware
