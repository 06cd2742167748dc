// SIGINT, SIGTERM and SIGHUP while hlx520-flash talks to a radio. The first asks the dialog's Write to stop
// at the next packet boundary and turns a descriptor readable (the console answers a pending question
// Cancel with it); a second ends the process at once with the canceled status, after giving the serial
// line back. The handler itself only stores, writes one byte and, the second time, releases and exits:
// nothing else is safe in a signal handler.
#pragma once

class CZR7081_UpdaterDlg;

namespace cli {

class StopSignals {
 public:
  // Installs the handlers; the previous ones come back with the destructor. One at a time per process.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The dialog that a first signal stops, also when the signal came before; null for none.
  void Watch(CZR7081_UpdaterDlg* dialog);
  // Readable from the first signal on.
  int WakeFd() const;
  // The first signal received, 0 for none.
  int Received() const;
};

}  // namespace cli
