// The station on a terminal: the live view of a batch, with the running count below the slots.
#include "cli/batch/station.h"

#include <cstdio>

#include "cli/batch/view.h"
#include "cli/commands.h"
#include "cli/signals.h"
#include "cli/shop_names.h"
#include "cli/terminal.h"

namespace cli::batch {

int RunStation(const StationOptions& options) {
  if (!options.batch.yes) {
    std::fprintf(stderr, "hlx520-flash: station needs --yes: it writes every radio without the version question\n");
    return kExitUsage;
  }
  Prepared p;
  // Prepare has already printed why it refused, so its status is passed on before the view or the
  // signal handling exists.
  if (const int status = Prepare(options.batch, p); status != 0) return status;
  // A supplied image is named by the first 16 characters of its SHA-256; the temporary string
  // behind c_str() lives until fprintf returns.
  std::fprintf(stderr, "Station: image %s%s on %zu slot%s; Ctrl-C stops\n", p.imageVersion.c_str(),
               !p.options.useOwnFile ? " (embedded)" : (" sha256 " + p.imageSha256.substr(0, 16)).c_str(),
               p.records.size(), p.records.size() == 1 ? "" : "s");
  std::fflush(stderr);
  LiveView view(stderr, IsTerminal(stderr), 0, p.options.quiet);
  StopSignals stop(StopSignals::Use::kBatch);
  Station station(p, {options.interval, "", options.workOrder}, p.records, view, stop);
  station.Run();
  // The count alone goes to stdout, apart from the messages and view on stderr.
  std::printf("%s\n", station.Count().Text().c_str());
  std::fflush(stdout);
  // Returned whatever the count says: failed radios do not change the status.
  return kExitCanceled;
}

}  // namespace cli::batch
