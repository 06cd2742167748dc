/*
 * Builds the four-line version answer by loading and checking the embedded image afresh on each
 * call, then adding its digest and the build id.
 */
#include "app/version_text.h"

#include <cstdint>

#include "build_id.h"
#include "build_settings.h"
#include "firmware/file_extractor.h"
#include "firmware/image_check.h"
#include "firmware/image_digest.h"
#include "firmware/image_layout.h"
#include "firmware/image_title.h"
#include "resources/resources.h"

std::string ProgramVersionText(const std::string& program) {
  // The image is checked as at start-up, but a failed check shows no box here: the answer says it.
  firmware::CFileExtractor extractor;
  firmware::RecordList midArea, highArea, lowArea;
  char version[8] = {};
  std::uint8_t bootId[16] = {};
  const bool valid = firmware::LoadAndCheckImage(extractor, midArea, highArea, lowArea, version, bootId, "", false);
  // The version buffer is read only after a passed check.
  std::string image = valid ? firmware::VersionText(version) : "invalid";
  // Must follow the check: it overrides that result, so a program without the resource reads
  // "none", not "invalid".
  if (!res::FindResource(firmware::kFirmwareResourceType, firmware::kFirmwareResourceId)) image = "none";
  const std::string digest = firmware::EmbeddedImageSha256();
  // An empty digest still gets its line, and the text ends without a newline.
  return program + " " + hlx520::build::kProgramVersion + "\nembedded image: " + image +
         "\nimage sha256: " + (digest.empty() ? "none" : digest) + "\nbuild id: " + hlx520::build::kBuildId;
}
