// What a batch or a station settles before any port is opened: the ports checked and named once, the
// outputs checked, and the private copy of the image every child writes, with its version and SHA-256.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shop/batch/record.h"
#include "shop/files.h"
#include "shop/log/log_options.h"

namespace shop::batch {

struct BatchOptions {
  std::vector<std::string> ports;
  std::string file;
  bool useOwnFile = false;
  bool yes = false;
  bool plain = false;
  int stopBits = 2;
  int retries = 0;
  std::string json;
  bool full = false;  // every radio gets the full update
  bool quiet = false;  // the view shows only the ports' messages and ends
  std::string traceDir;  // one trace per port and attempt in this folder
  log::LogOptions log;  // the parent keeps the service record of every port; the children keep none
};

struct Prepared {
  BatchOptions options;  // --file names the private copy
  std::vector<PortRecord> records;
  PrivateCopy image;
  std::string imageVersion;
  std::string imageSha256;
};

// Why Prepare refused: a usage error's text, or the file whose image was refused and why it could not be
// read (empty when it was read and found invalid).
struct Refusal {
  std::string usage;
  std::optional<std::string> file;
  std::string fileProblem;
};

// Loads and checks the image as each child will, showing the updater's own box for an invalid one; the
// front-end's, as only it has a place for that box. True with the image's version.
using ImageCheck = std::function<bool(const BatchOptions& options, std::string& version)>;

// 0 when the ports can be written; else the exit status (a usage error or an invalid image) and why.
// --yes is the caller's to check.
int Prepare(const BatchOptions& given, const ImageCheck& check, Prepared& prepared, Refusal& refusal);

// The arguments of a port's write child.
std::vector<std::string> ChildArgsOf(const BatchOptions& o, const PortRecord& record, int reportFd);

}  // namespace shop::batch
