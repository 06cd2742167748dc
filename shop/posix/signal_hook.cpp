#include "shop/signal_hook.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <array>

namespace shop {
namespace {

constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};

}  // namespace

struct StopHandler::Saved {
  std::array<struct sigaction, kStopSignals.size()> previous{};
};

StopHandler::StopHandler(void (*handler)(int)) : saved_(std::make_unique<Saved>()) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) ::sigaction(kStopSignals[i], &action, &saved_->previous[i]);
}

StopHandler::~StopHandler() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) ::sigaction(kStopSignals[i], &saved_->previous[i], nullptr);
}

WakePipe::WakePipe() {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_ = fds[0];
  write_ = fds[1];
}

WakePipe::~WakePipe() {
  if (write_ >= 0) ::close(write_);
  if (read_ >= 0) ::close(read_);
}

void WakePipe::Notify(int signal) const {
  const auto byte = static_cast<unsigned char>(signal);
  (void)!::write(write_, &byte, 1);
}

std::vector<int> WakePipe::Take() {
  std::vector<int> signals;
  unsigned char byte = 0;
  while (read_ >= 0 && ::read(read_, &byte, 1) == 1) signals.push_back(byte);
  return signals;
}

void EndAtOnce(std::string_view message, int status) {
  (void)!::write(STDERR_FILENO, message.data(), message.size());
  ::_exit(status);
}

void IgnoreBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

bool IsStopSignal(int signal) {
  for (const int stop : kStopSignals) {
    if (signal == stop) return true;
  }
  return false;
}

std::string SignalText(int signal) {
  const char* abbrev = ::sigabbrev_np(signal);
  const char* description = ::sigdescr_np(signal);
  std::string text = abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(signal);
  if (description) text += std::string(" (") + description + ")";
  return text;
}

}  // namespace shop
