#include "firmware/diagnosis.h"

#include <algorithm>
#include <cstdint>

#include "firmware/image_check.h"
#include "firmware/image_title.h"

namespace firmware {

Diagnosis DiagnosisOf(const CFileExtractor& extractor, bool valid, const char (&version)[8], bool forRelease) {
  Diagnosis d;
  d.valid = valid;
  if (valid) {
    d.version = VersionText(version);
    const bool printable = d.version.size() == sizeof version &&
                           std::all_of(d.version.begin(), d.version.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (forRelease && !printable) {
      // The updater takes such an image, but its title and every record of a write would name no version.
      d.valid = false;
      d.reason = "the version text at 0x01FE30 is not 8 printable characters";
    }
    return d;
  }
  if (!extractor.LoadProblem().empty()) {
    d.reason = "cannot read the file: " + extractor.LoadProblem();
    return d;
  }
  const CFileExtractor::Refusal& refusal = extractor.LastRefusal();
  d.reason = refusal.reason.empty() ? "not an image for this model" : refusal.reason;
  if (refusal.offset >= 0) d.line = extractor.LineAt(refusal.offset);
  return d;
}

Diagnosis DiagnoseFile(const std::string& path, bool forRelease) {
  CFileExtractor extractor;
  RecordList midArea, highArea, lowArea;
  char version[8] = {};
  std::uint8_t bootId[16] = {};
  const bool valid = LoadAndCheckImage(extractor, midArea, highArea, lowArea, version, bootId, path, true);
  return DiagnosisOf(extractor, valid, version, forRelease);
}

std::string DiagnosisText(const std::string& file, const Diagnosis& diagnosis) {
  // Appended piece by piece: the one expression of temporaries made the optimiser warn of an overlap.
  std::string text = file;
  if (diagnosis.line > 0) text += ':' + std::to_string(diagnosis.line);
  text += ": ";
  return text += diagnosis.reason;
}

}  // namespace firmware
