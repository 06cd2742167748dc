#include "cli/signals.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>

#include "app/main_dialog.h"
#include "cli/commands.h"
#include "cli/shop_names.h"
#include "shop/signal_hook.h"
#include "platform/line_release.h"

namespace cli {
namespace {

std::atomic<CZR7081_UpdaterDlg*> g_dialog{nullptr};
std::atomic<const WakePipe*> g_wake{nullptr};
std::atomic<int> g_received{0};
std::atomic<int> g_first{0};
std::atomic<bool> g_secondEnds{true};
static_assert(std::atomic<CZR7081_UpdaterDlg*>::is_always_lock_free && std::atomic<const WakePipe*>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may only use lock-free atomics");

// What the process holds while a StopSignals lives; only one at a time.
std::unique_ptr<WakePipe> g_pipe;
std::optional<StopHandler> g_handler;

constexpr char kStoppedAtOnce[] =
    "\nhlx520-flash: stopped at once; the radio may be waiting in its boot loader - run the same write again\n";
// Where no port was open, nothing was said to a radio that could leave it waiting.
constexpr char kStoppedWithoutPort[] = "\nhlx520-flash: stopped at once; no port was open\n";

extern "C" void OnStopSignal(int signal) {
  const int savedErrno = errno;
  if (g_received.fetch_add(1) > 0 && g_secondEnds.load()) {
    if (platform::ReleaseOpenLine()) EndAtOnce({kStoppedAtOnce, sizeof kStoppedAtOnce - 1}, kExitCanceled);
    EndAtOnce({kStoppedWithoutPort, sizeof kStoppedWithoutPort - 1}, kExitCanceled);
  }
  int none = 0;
  g_first.compare_exchange_strong(none, signal);
  if (CZR7081_UpdaterDlg* dialog = g_dialog.load()) dialog->RequestStop();
  if (const WakePipe* wake = g_wake.load()) wake->Notify(signal);
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals(Use use) {
  g_pipe = std::make_unique<WakePipe>();
  g_wake.store(g_pipe.get());
  g_received.store(0);
  g_first.store(0);
  g_secondEnds.store(use == Use::kWrite);
  // A batch without its pipe could not pass a signal on: the signal then ends it, and its children with it.
  if (use == Use::kWrite || g_pipe->Ok()) g_handler.emplace(OnStopSignal);
}

StopSignals::~StopSignals() {
  g_handler.reset();
  g_dialog.store(nullptr);
  g_wake.store(nullptr);
  g_pipe.reset();
}

void StopSignals::Watch(CZR7081_UpdaterDlg* dialog) {
  g_dialog.store(dialog);
  if (dialog != nullptr && g_received.load() > 0) dialog->RequestStop();
}

int StopSignals::WakeFd() const { return g_pipe->Fd(); }

int StopSignals::Received() const { return g_first.load(); }

std::vector<int> StopSignals::Take() { return g_pipe->Take(); }

}  // namespace cli
