// Worker threads. Finished threads are joined by the next start or by WaitForThreads, so none is left
// running unnoticed and every end is ordered before the code that waits for it.
#include "ui/thread.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace ui {
namespace {
struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

struct Workers {
  std::mutex mu;
  std::list<Worker> list;
  int failNext = 0;
  ~Workers() {
    // At process end a worker may still be blocked on a window that is gone; it must not hold up exit.
    for (auto& w : list)
      if (w.thread.joinable()) w.thread.detach();
  }
};

Workers& TheWorkers() {
  static Workers workers;
  return workers;
}

void ReapFinished(std::list<Worker>& list) {
  for (auto it = list.begin(); it != list.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}
}  // namespace

bool BeginThread(ThreadProc proc, void* param) {
  if (!proc) return false;
  Workers& w = TheWorkers();
  std::lock_guard lk(w.mu);
  ReapFinished(w.list);
  if (w.failNext > 0) {
    --w.failNext;
    return false;
  }
  Worker worker;
  auto finished = worker.finished;
  try {
    worker.thread = std::thread([proc, param, finished] {
      proc(param);
      finished->store(true);
    });
  } catch (const std::system_error&) {
    return false;
  }
  w.list.push_back(std::move(worker));
  return true;
}

void WaitForThreads() {
  Workers& w = TheWorkers();
  std::list<Worker> all;
  {
    std::lock_guard lk(w.mu);
    all.swap(w.list);
  }
  for (auto& worker : all) worker.thread.join();
}

void FailNextThreadStarts(int count) {
  Workers& w = TheWorkers();
  std::lock_guard lk(w.mu);
  w.failNext = count;
}

}  // namespace ui
