// Why a firmware text is refused, in words a release engineer or an operator can act on: the reason and
// the file and line of the record to blame. The command line prints it beside the updater's own box, and
// the build refuses to embed such a text; the load itself keeps its results and boxes.
#pragma once
#include <string>

#include "firmware/file_extractor.h"

namespace firmware {

struct Diagnosis {
  bool valid = false;
  std::string reason;   // empty when valid
  int line = 0;         // 0 when no one line is to blame
  std::string version;  // the version text of a valid image
};

// Loads the designer's file at path as the updater does and says why it is refused. With forRelease the
// text must also carry a printable version text of 8 characters, as an image a release embeds must.
[[nodiscard]] Diagnosis DiagnoseFile(const std::string& path, bool forRelease = false);

// The same for the text an extractor has just loaded and checked (LoadAndCheckImage); valid is its result.
[[nodiscard]] Diagnosis DiagnosisOf(const CFileExtractor& extractor, bool valid, const char (&version)[8],
                                    bool forRelease);

// "FILE:LINE: reason" (or "FILE: reason" when no line is to blame), as compilers name a place.
[[nodiscard]] std::string DiagnosisText(const std::string& file, const Diagnosis& diagnosis);

}  // namespace firmware
