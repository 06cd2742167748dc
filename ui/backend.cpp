// The active backend.
#include "ui/backend.h"

#include <atomic>
#include <thread>

#include "ui/console/console_backend.h"
#include "ui/detail/core.h"

namespace ui {
namespace {
std::atomic<Backend*> g_backend{nullptr};

// Without a backend boxes go to standard error and questions are answered Cancel, so nothing is ever
// confirmed by default.
Backend& DefaultBackend() {
  static ConsoleBackend backend = [] {
    ConsoleBackend b(nullptr, stderr);
    b.SetInteractive(false);
    return b;
  }();
  return backend;
}
}  // namespace

void SetBackend(Backend* backend) {
  g_backend = backend;
  detail::SetUiThread(backend ? std::this_thread::get_id() : std::thread::id{});
}

Backend& GetBackend() {
  Backend* b = g_backend.load();
  return b ? *b : DefaultBackend();
}

void RepaintWindows() {
  if (detail::IsUiThread()) GetBackend().Repaint();
}

ScopedBackend::ScopedBackend(Backend& backend) : previous_(g_backend.load()) { SetBackend(&backend); }
ScopedBackend::~ScopedBackend() { SetBackend(previous_); }

}  // namespace ui
