// The window table and the thread queues' plumbing.
#include "ui/detail/core.h"

#include <atomic>
#include <unordered_map>

#include "ui/backend.h"

namespace ui::detail {
namespace {

std::mutex g_tableMu;
std::unordered_map<std::uint32_t, WindowRecord> g_table;
std::uint32_t g_nextHandle = 1;

std::mutex g_uiMu;
std::thread::id g_uiThread;

// Each thread's queue, owned here rather than by a thread_local object: with MinGW-w64's emulated TLS
// the block that holds a thread's thread_local variables is freed (by one thread-key destructor) before
// their C++ destructors run (from another), so a destructor that read its own members read freed memory
// and corrupted the heap. Only trivially destructible values live in thread_local storage now; the thread's
// end is marked by an empty hook whose destructor touches nothing but this table. Never destroyed, so that
// threads ending during the process's exit still find it.
struct QueueTable {
  std::mutex mu;
  std::unordered_map<std::thread::id, std::shared_ptr<ThreadQueue>> queues;
};

QueueTable& Queues() {
  static auto* table = new QueueTable;
  return *table;
}

// When the thread ends, its queue takes no more messages and senders still waiting on it are released.
void RetireQueueOf(std::thread::id thread) {
  std::shared_ptr<ThreadQueue> queue;
  {
    QueueTable& table = Queues();
    std::lock_guard lk(table.mu);
    const auto it = table.queues.find(thread);
    if (it == table.queues.end()) return;
    queue = std::move(it->second);
    table.queues.erase(it);
  }
  std::deque<std::shared_ptr<SentMessage>> orphans;
  {
    std::lock_guard lk(queue->mu);
    queue->alive = false;
    orphans.swap(queue->sent);
  }
  for (auto& s : orphans) {
    {
      std::lock_guard lk(s->sender->mu);
      s->result = 0;
      s->done = true;
    }
    s->sender->cv.notify_all();
  }
}

struct ThreadEndHook {
  ThreadEndHook() = default;
  ThreadEndHook(const ThreadEndHook&) = delete;
  ThreadEndHook& operator=(const ThreadEndHook&) = delete;
  ~ThreadEndHook() { RetireQueueOf(std::this_thread::get_id()); }
};

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
  thread_local ThreadQueue* cached = nullptr;  // the table's queue of this thread, for the common case
  QueueTable& table = Queues();
  std::lock_guard lk(table.mu);
  std::shared_ptr<ThreadQueue>& queue = table.queues[std::this_thread::get_id()];
  if (!queue || queue.get() != cached) {
    thread_local ThreadEndHook hook;
    queue = std::make_shared<ThreadQueue>();
    queue->owner = std::this_thread::get_id();
    cached = queue.get();
  }
  return queue;
}

bool IsUiThread() {
  std::lock_guard lk(g_uiMu);
  return g_uiThread == std::this_thread::get_id();
}

void SetUiThread(std::thread::id id) {
  std::lock_guard lk(g_uiMu);
  g_uiThread = id;
}

void Notify(ThreadQueue& q) {
  q.cv.notify_all();
  bool ui = false;
  {
    std::lock_guard lk(g_uiMu);
    ui = q.owner == g_uiThread;
  }
  if (ui) GetBackend().Wake();
}

void Touch(ThreadQueue& q) {
  {
    std::lock_guard lk(q.mu);
    ++q.generation;
  }
  Notify(q);
}

void ProcessSentMessages(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard lk(q.mu);
      if (q.sent.empty()) return;
      s = q.sent.front();
      q.sent.pop_front();
    }
    const LRESULT r = s->fn ? s->fn() : CallWindowProcedure(s->msg.hwnd, s->msg.message, s->msg.wParam, s->msg.lParam);
    {
      std::lock_guard lk(s->sender->mu);
      s->result = r;
      s->done = true;
    }
    s->sender->cv.notify_all();
  }
}

LRESULT RunOnOwnerThread(HWND hwnd, const std::function<LRESULT()>& fn) {
  auto target = QueueOf(hwnd);
  if (!target) return 0;
  auto self = CurrentQueue();
  if (target == self) return fn();
  auto s = std::make_shared<SentMessage>();
  s->fn = fn;
  s->sender = self;
  {
    std::lock_guard lk(target->mu);
    if (!target->alive) return 0;
    target->sent.push_back(s);
    ++target->generation;
  }
  Notify(*target);
  // While waiting, messages sent to this thread are still handled, so two threads sending to each
  // other cannot deadlock.
  std::unique_lock lk(self->mu);
  while (!s->done) {
    if (!self->sent.empty()) {
      lk.unlock();
      ProcessSentMessages(*self);
      lk.lock();
      continue;
    }
    self->cv.wait(lk);
  }
  return s->result;
}

HWND CreateRecord(WindowState initial) {
  auto queue = CurrentQueue();
  std::lock_guard lk(g_tableMu);
  HWND h{g_nextHandle++};
  initial.hwnd = h;
  const bool topLevel = initial.kind == WindowKind::kPopup || initial.kind == WindowKind::kDialog;
  if (initial.parent && !topLevel) {
    auto p = g_table.find(initial.parent.value);
    if (p != g_table.end()) p->second.children.push_back(h);
  }
  g_table.emplace(h.value, WindowRecord{std::move(initial), std::move(queue), nullptr, {}});
  return h;
}

WindowState ControlState(HWND dialog, WindowKind kind, int id, std::string text, const CRect& rect, DWORD styleBits) {
  WindowState s;
  s.kind = kind;
  s.parent = dialog;
  s.id = id;
  s.style = styleBits;
  s.rect = rect;
  s.text = std::move(text);
  s.enabled = (styleBits & style::kDisabled) == 0;
  s.visible = (styleBits & style::kVisible) != 0;
  return s;
}

void RemoveRecord(HWND hwnd) {
  std::lock_guard lk(g_tableMu);
  auto it = g_table.find(hwnd.value);
  if (it == g_table.end()) return;
  auto p = g_table.find(it->second.state.parent.value);
  if (p != g_table.end()) std::erase(p->second.children, hwnd);
  g_table.erase(it);
}

std::shared_ptr<ThreadQueue> QueueOf(HWND hwnd) {
  std::lock_guard lk(g_tableMu);
  auto it = g_table.find(hwnd.value);
  return it == g_table.end() ? nullptr : it->second.queue;
}

CWnd* ObjectOf(HWND hwnd) {
  std::lock_guard lk(g_tableMu);
  auto it = g_table.find(hwnd.value);
  return it == g_table.end() ? nullptr : it->second.object;
}

bool SetObject(HWND hwnd, CWnd* object, CWnd* expected) {
  std::lock_guard lk(g_tableMu);
  auto it = g_table.find(hwnd.value);
  if (it == g_table.end() || it->second.object != expected) return false;
  it->second.object = object;
  return true;
}

bool Update(HWND hwnd, Change change, const std::function<bool(WindowState&)>& mutate) {
  bool changed = false;
  {
    std::lock_guard lk(g_tableMu);
    auto it = g_table.find(hwnd.value);
    if (it == g_table.end()) return false;
    changed = mutate(it->second.state);
  }
  if (changed) GetBackend().WindowChanged(hwnd, change);
  return true;
}

std::optional<WindowState> Snapshot(HWND hwnd) {
  std::lock_guard lk(g_tableMu);
  auto it = g_table.find(hwnd.value);
  if (it == g_table.end()) return std::nullopt;
  return it->second.state;
}

std::vector<HWND> Children(HWND hwnd) {
  std::lock_guard lk(g_tableMu);
  auto it = g_table.find(hwnd.value);
  return it == g_table.end() ? std::vector<HWND>{} : it->second.children;
}

HWND DialogOf(HWND hwnd) {
  std::lock_guard lk(g_tableMu);
  for (HWND h = hwnd; h;) {
    auto it = g_table.find(h.value);
    if (it == g_table.end()) return {};
    if (it->second.state.kind == WindowKind::kDialog) return h;
    h = it->second.state.kind == WindowKind::kPopup ? HWND{} : it->second.state.parent;
  }
  return {};
}

HWND TopLevelOf(HWND hwnd) {
  std::lock_guard lk(g_tableMu);
  for (HWND h = hwnd; h;) {
    auto it = g_table.find(h.value);
    if (it == g_table.end()) return {};
    if (it->second.state.kind == WindowKind::kDialog || it->second.state.kind == WindowKind::kPopup) return h;
    h = it->second.state.parent;
  }
  return {};
}

bool AcceptsInput(HWND hwnd) {
  std::lock_guard lk(g_tableMu);
  for (HWND h = hwnd; h;) {
    auto it = g_table.find(h.value);
    if (it == g_table.end()) return false;
    const WindowState& s = it->second.state;
    if (!s.enabled || !s.visible) return false;
    if (s.kind == WindowKind::kDialog || s.kind == WindowKind::kPopup) return true;
    h = s.parent;
  }
  return false;
}

}  // namespace ui::detail
