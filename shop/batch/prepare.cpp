#include "shop/batch/prepare.h"

#include <filesystem>

#include "firmware/file_extractor.h"
#include "firmware/image_digest.h"
#include "shop/exit_status.h"
#include "shop/outputs.h"
#include "shop/port_option.h"
#include "shop/sha256.h"

namespace shop::batch {
namespace {

// The first usage error's text, or empty when the options can run.
std::string OptionsProblem(const BatchOptions& o, std::vector<PortRecord>& records) {
  std::vector<std::string> keys;
  for (const std::string& port : o.ports) {
    // Each child resolves its --port value again when it starts, so a slot named by usb: or usb-path: finds
    // its cable under whatever name the system gave it since.
    const ChosenPort chosen = ChoosePort(port);
    if (!chosen.refusal.empty()) return chosen.refusal;
    PortRecord record;
    record.port = port;
    record.device = DeviceOf(chosen.path);
    const std::string key = chosen.Key();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return "--port " + records[i].port + " and --port " + port + " name the same port";
    }
    keys.push_back(key);
    records.push_back(std::move(record));
  }
  if (!o.traceDir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(o.traceDir, ec)) {
      return "--trace: writing several radios takes a folder, one trace per port: " + o.traceDir;
    }
    if (!CanWriteIn(o.traceDir)) return "--trace: cannot write in " + o.traceDir;
  }
  std::vector<NamedPath> inputs{{"--file", o.useOwnFile ? o.file : ""}};
  for (const PortRecord& r : records) inputs.push_back({"--port", r.device});
  const std::vector<NamedPath> outputs{{"--json", o.json, true}, {"--log", log::LogPathOf(o.log), false, true}};
  return OutputsProblem(outputs, inputs);
}

}  // namespace

std::vector<std::string> ChildArgsOf(const BatchOptions& o, const PortRecord& record, int reportFd) {
  std::vector<std::string> args{"write", "--port", record.port, "--yes", "--stop-bits", std::to_string(o.stopBits),
                                "--report-fd", std::to_string(reportFd), "--no-log"};
  if (o.plain) args.push_back("--plain");
  if (o.full) args.push_back("--full");
  if (!o.traceDir.empty()) args.insert(args.end(), {"--trace", o.traceDir});
  if (o.useOwnFile) args.insert(args.end(), {"--file", o.file});
  return args;
}

int Prepare(const BatchOptions& given, const ImageCheck& check, Prepared& p, Refusal& refusal) {
  refusal.usage = OptionsProblem(given, p.records);
  if (!refusal.usage.empty()) return kExitUsage;
  // Every attempt writes the bytes checked here: the children read a private copy, so a file replaced
  // during the run changes nothing. A file that cannot be copied is left to the check to refuse.
  p.options = given;
  std::string copyError;
  if (p.options.useOwnFile && p.image.Make(p.options.file, firmware::CFileExtractor::kMaxOwnFileBytes, copyError)) {
    p.options.file = p.image.Path();
  }
  if (!check(p.options, p.imageVersion)) {
    if (given.useOwnFile) {
      refusal.file = given.file;
      refusal.fileProblem = copyError;
    }
    return kExitInvalidImage;
  }
  if (p.options.useOwnFile && p.image.Path().empty()) {
    refusal.file = p.options.file;
    refusal.fileProblem = copyError;
    return kExitInvalidImage;
  }
  p.imageSha256 = p.options.useOwnFile ? Sha256Hex(p.image.Bytes()) : firmware::EmbeddedImageSha256();
  return 0;
}

}  // namespace shop::batch
