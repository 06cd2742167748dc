// hlx520-flash info: loads and checks the firmware image exactly as the updater does at start-up and
// prints what the updater would hold. The output is read by scripts; keep its form exact.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/image_boxes.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "cli/shop_names.h"
#include "shop/hex_text.h"
#include "cli/usage.h"
#include "firmware/file_extractor.h"
#include "firmware/image_check.h"
#include "firmware/image_digest.h"
#include "firmware/image_title.h"
#include "update/flash_commands.h"

namespace cli {
namespace {

struct InfoOptions {
  std::string file;
  bool useOwnFile = false;
  bool records = false;
};

// The data bytes each record puts on the line, as the transfer builds them (a character that is no hex
// digit counts as 0); a record that is not sent says so.
void PrintRecords(const char* area, const firmware::RecordList& list) {
  std::array<std::uint8_t, update::kMaxDataRecordSize> packet{};
  for (const firmware::FirmwareRecord& record : list) {
    const std::size_t length = update::BuildDataRecord(record, packet);
    const std::string data = length == 0 ? "(not sent)" : HexBytes(&packet[5], length - 6);
    std::printf("%s %06X %d %s\n", area, static_cast<unsigned>(record.address), record.count, data.c_str());
  }
}

int RunInfo(const InfoOptions& options) {
  firmware::RecordList midArea, highArea, lowArea;
  char version[8] = {};
  std::uint8_t bootId[16] = {};
  firmware::CFileExtractor extractor;
  ImageBoxes boxes;
  // A file that cannot be read is said to be so before the box, which blames its contents.
  const bool unreadable = options.useOwnFile && SayUnreadableFile(options.file);
  const bool valid = firmware::LoadAndCheckImage(extractor, midArea, highArea, lowArea, version, bootId,
                                                 options.file, options.useOwnFile, &boxes);
  std::printf("title: %s\n", firmware::StartupTitle(valid, version).c_str());
  std::printf("valid: %s\n", valid ? "yes" : "no");
  if (!valid) {
    if (!unreadable) ReportFileProblem(options.file, extractor.LoadProblem());
    return kExitInvalidImage;
  }

  std::uint16_t midSum = 0, lowSum = 0, highSum = 0;
  firmware::ComputeAreaSums(extractor, midArea, highArea, lowArea, midSum, lowSum, highSum);
  std::printf("version: %s\n", firmware::VersionText(version).c_str());
  std::printf("boot-id: %s\n", HexBytes(bootId, sizeof bootId).c_str());
  std::printf("low: %zu records, sum 0x%04X\n", lowArea.size(), static_cast<unsigned>(lowSum));
  std::printf("mid: %zu records, sum 0x%04X\n", midArea.size(), static_cast<unsigned>(midSum));
  std::printf("high: %zu records, sum 0x%04X\n", highArea.size(), static_cast<unsigned>(highSum));
  // The digest of the text as read, the name every service record gives the image (last, so the lines
  // before keep their places for scripts).
  std::printf("sha256: %s\n", firmware::TextSha256(extractor).c_str());
  if (options.records) {
    PrintRecords("low", lowArea);
    PrintRecords("mid", midArea);
    PrintRecords("high", highArea);
  }
  return kExitOk;
}

}  // namespace

void RegisterInfo(CLI::App& app, int& status) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand("info", "Load and check the firmware image and print what the updater holds");
  CLI::Option* file = AddOption(*info, words::kFile, options->file);
  AddFlag(*info, words::kRecords, options->records);
  SetExamples(*info, {{"hlx520-flash info", "the embedded image's version, boot identity and areas"},
                      {"hlx520-flash info -f release.mot", "whether this firmware file is valid, and what it holds"},
                      {"hlx520-flash info --records", "every record a write sends, with its bytes"}});
  info->callback([options, file, &status] {
    options->useOwnFile = file->count() > 0;
    status = RunInfo(*options);
  });
}

}  // namespace cli
