#include "cli/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "app/main_dialog.h"
#include "cli/commands.h"
#include "platform/line_release.h"

namespace cli {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<CZR7081_UpdaterDlg*> g_dialog{nullptr};
std::atomic<int> g_received{0};
std::atomic<int> g_first{0};
std::atomic<int> g_wakeWrite{-1};
static_assert(std::atomic<CZR7081_UpdaterDlg*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler may only use lock-free atomics");

int g_wakeRead = -1;
struct sigaction g_previous[std::size(kStopSignals)];

constexpr char kStoppedAtOnce[] =
    "\nhlx520-flash: stopped at once; the radio may be waiting in its boot loader - run the same write again\n";

extern "C" void OnStopSignal(int signal) {
  const int savedErrno = errno;
  if (g_received.fetch_add(1) > 0) {
    platform::ReleaseOpenLine();
    (void)!::write(STDERR_FILENO, kStoppedAtOnce, sizeof kStoppedAtOnce - 1);
    ::_exit(kExitCanceled);
  }
  g_first.store(signal);
  if (CZR7081_UpdaterDlg* dialog = g_dialog.load()) dialog->RequestStop();
  const char byte = 1;
  (void)!::write(g_wakeWrite.load(), &byte, 1);
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals() {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_wakeRead = fds[0];
    g_wakeWrite.store(fds[1]);
  }
  g_received.store(0);
  g_first.store(0);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
  g_dialog.store(nullptr);
  const int wakeWrite = g_wakeWrite.exchange(-1);
  if (wakeWrite >= 0) ::close(wakeWrite);
  if (g_wakeRead >= 0) ::close(g_wakeRead);
  g_wakeRead = -1;
}

void StopSignals::Watch(CZR7081_UpdaterDlg* dialog) {
  g_dialog.store(dialog);
  if (dialog != nullptr && g_received.load() > 0) dialog->RequestStop();
}

int StopSignals::WakeFd() const { return g_wakeRead; }

int StopSignals::Received() const { return g_first.load(); }

}  // namespace cli
