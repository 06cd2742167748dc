// SIGINT, SIGTERM and SIGHUP (a console's Ctrl-C, Ctrl-Break and close elsewhere) while hlx520-flash works.
// In a Write, the first asks the dialog's Write to stop at the next packet boundary and turns a descriptor
// readable (the console answers a pending question Cancel with it); a second ends the process at once with
// the canceled status, after giving the serial line back. In a batch, every one is a byte on the
// descriptor, which the batch's loop takes and passes on to its children. The handler itself only stores,
// writes one byte and, the second time in a Write, releases and exits: nothing else is safe in a handler.
#pragma once
#include <vector>

#include "cli/shop_names.h"
#include "shop/batch/events.h"

class CZR7081_UpdaterDlg;

namespace cli {

class StopSignals : public shop::batch::StopSource {
 public:
  enum class Use {
    kWrite,  // a Write in this process: a second signal ends it at once
    kBatch,  // the parent of a batch: every signal waits on the descriptor to be passed on
  };
  // Installs the handlers; the previous ones come back with the destructor. One at a time per process.
  explicit StopSignals(Use use = Use::kWrite);
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The dialog that a first signal stops, also when the signal came before; null for none.
  void Watch(CZR7081_UpdaterDlg* dialog);
  // Readable from the first signal on; -1 when no descriptor could be made.
  int WakeFd() const override;
  // The first signal received, 0 for none.
  int Received() const;
  // The signals received since the last call, oldest first.
  std::vector<int> Take() override;
};

}  // namespace cli
