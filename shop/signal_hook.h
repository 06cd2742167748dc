// What the command line needs of the operating system's stop requests (SIGINT, SIGTERM and SIGHUP here; a
// console's Ctrl-C, Ctrl-Break and close elsewhere): a handler for them, a wake-up a wait can watch, an end
// at once, and their names. Everything a handler may call is marked so; nothing else is safe there.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shop {

// Calls handler(signal) for each stop request while it lives; the previous handling comes back after.
class StopHandler {
 public:
  explicit StopHandler(void (*handler)(int));
  ~StopHandler();
  StopHandler(const StopHandler&) = delete;
  StopHandler& operator=(const StopHandler&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// A self-pipe: a handler notifies, and the reading end turns readable for whatever waits on it.
class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  bool Ok() const { return read_ >= 0; }
  // Safe in a handler: one byte telling the signal; dropped when the pipe is full or was never made.
  void Notify(int signal) const;
  // Readable from the first notice on; -1 when the pipe could not be made.
  int Fd() const { return read_; }
  // The signals notified since the last call, oldest first.
  std::vector<int> Take();

 private:
  int read_ = -1;
  int write_ = -1;
};

// Safe in a handler: writes message to standard error and ends the process with status at once.
[[noreturn]] void EndAtOnce(std::string_view message, int status);

// A reader that has gone away makes writes fail instead of ending the process.
void IgnoreBrokenPipe();
// A write past the file-size limit (ulimit -f) fails with EFBIG, as a full disk fails, instead of ending the
// process in the middle of a Write with its port locked and its temporary files left.
void IgnoreFileSizeSignal();

// Whether the signal is one of the stop requests.
bool IsStopSignal(int signal);
// A signal as "SIGKILL (Killed)".
std::string SignalText(int signal);

}  // namespace shop
