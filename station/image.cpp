#include "station/image.h"

#include "firmware/file_extractor.h"
#include "firmware/image_check.h"
#include "firmware/image_title.h"

namespace station {

bool CheckImage(const shop::batch::BatchOptions& o, std::string& version) {
  firmware::RecordList mid, high, low;
  char text[8] = {};
  std::uint8_t bootId[16] = {};
  firmware::CFileExtractor extractor;
  if (!firmware::LoadAndCheckImage(extractor, mid, high, low, text, bootId, o.file, o.useOwnFile)) return false;
  version = firmware::VersionText(text);
  return true;
}

int PrepareStation(const shop::batch::BatchOptions& options, shop::batch::Prepared& prepared, std::string& problem) {
  shop::batch::Refusal refusal;
  const int status = shop::batch::Prepare(options, CheckImage, prepared, refusal);
  if (!refusal.usage.empty()) {
    problem = refusal.usage;
  } else if (status != 0) {
    problem = "The firmware file selected is not valid for this model";
    if (refusal.file) problem += ": " + *refusal.file + (refusal.fileProblem.empty() ? "" : " (" + refusal.fileProblem + ")");
  }
  return status;
}

}  // namespace station
