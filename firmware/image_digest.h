// The name of an image in every record kept of it: the SHA-256 of its firmware text as the build was
// given it (the embedded image unscrambled), so `sha256sum release.mot` gives the same digits.
#pragma once
#include <string>

#include "firmware/file_extractor.h"

namespace firmware {

// SHA-256 of the text the extractor holds, whole; empty when it holds none.
[[nodiscard]] std::string TextSha256(const CFileExtractor& extractor);

// SHA-256 of the embedded image's text; empty for an updater built without one.
[[nodiscard]] std::string EmbeddedImageSha256();

}  // namespace firmware
