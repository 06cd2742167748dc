// Per-thread message queues: post, send across threads, peek by range, timers, blocking waits.
#include "ui/message_queue.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "ui/backend.h"
#include "ui/detail/core.h"

namespace ui {
namespace {
using detail::Clock;
using detail::ThreadQueue;

// Messages and timers sit in one ThreadQueue per thread, guarded by its mutex. Posting and setting
// a timer bump the queue's generation under the lock and call Notify after releasing it.
// PeekMessage runs sent messages, then searches posted ones, then due timers; GetMessage,
// PumpPending and DiscardPendingMessages are built on it. GetMessage and WaitHandlingSends note
// the generation before they look, so an arrival between the look and the sleep still ends the
// wait.
bool InRange(UINT m, UINT first, UINT last) { return (first == 0 && last == 0) || (m >= first && m <= last); }

// A null filter also accepts thread messages; a set filter never does, as their hwnd is null.
bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
  return (!filter || m.hwnd == filter) && InRange(m.message, first, last);
}

bool Post(ThreadQueue& q, const MSG& msg) {
  {
    std::lock_guard lk(q.mu);
    if (!q.alive) return false;
    q.posted.push_back(msg);
    ++q.generation;
  }
  detail::Notify(q);
  return true;
}

// With no timers the result is time_point::max(), so callers can take the minimum with their
// deadline without a special case.
Clock::time_point NextTimerDue(const ThreadQueue& q) {
  Clock::time_point due = Clock::time_point::max();
  for (const auto& t : q.timers) due = std::min(due, t.due);
  return due;
}

// Pending = something a peek would find (posted, sent, or a due timer). Call with q.mu held.
bool PendingLocked(const ThreadQueue& q) {
  return !q.posted.empty() || !q.sent.empty() || NextTimerDue(q) <= Clock::now();
}

// Blocks until `stop(q)` holds (checked under the lock), the deadline passes, or a timer falls due.
template <class Stop>
void Wait(ThreadQueue& q, Clock::time_point deadline, Stop stop) {
  for (;;) {
    Clock::time_point until;
    {
      std::unique_lock lk(q.mu);
      if (stop(q) || NextTimerDue(q) <= Clock::now() || Clock::now() >= deadline) return;
      until = std::min(deadline, NextTimerDue(q));
      // Other threads sleep on the condition variable here. The UI thread falls through instead,
      // which ends the scope of `lk`, so the queue is unlocked while the backend waits.
      if (!detail::IsUiThread() || Clock::now() >= until) {
        q.cv.wait_until(lk, until, [&] { return stop(q); });
        if (stop(q) || Clock::now() >= until) return;
        continue;
      }
    }
    // The UI thread waits in the backend's event loop when it has one. Once that wait ends (woken, or
    // the backend gives up on its modal loops) the caller looks again, so an abort cannot leave it spinning here.
    if (GetBackend().WaitForInput(until)) return;
    std::unique_lock lk(q.mu);
    q.cv.wait_until(lk, until, [&] { return stop(q); });
  }
}
}  // namespace

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto q = detail::QueueOf(hwnd);
  return q && Post(*q, MSG{hwnd, message, wParam, lParam});
}

void PostQuitMessage(int exitCode) {
  Post(*detail::CurrentQueue(), MSG{HWND{}, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return detail::RunOnOwnerThread(hwnd, [=] { return CallWindowProcedure(hwnd, message, wParam, lParam); });
}

bool PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT flags) {
  auto q = detail::CurrentQueue();
  // Runs before the lock is taken: a handler called here may post to this same queue, and Post
  // locks the same mutex.
  detail::ProcessSentMessages(*q);
  std::lock_guard lk(q->mu);
  auto it = std::find_if(q->posted.begin(), q->posted.end(), [&](const MSG& m) { return Matches(m, filter, first, last); });
  if (it != q->posted.end()) {
    if (msg) *msg = *it;
    if (flags & PM_REMOVE) q->posted.erase(it);
    return true;
  }
  // A peek for mouse input, 0x0200 to 0x020E, ends here because WM_TIMER is 0x0113; the due timer
  // stays due for a later peek.
  if (!InRange(WM_TIMER, first, last)) return false;
  const auto now = Clock::now();
  detail::Timer* due = nullptr;
  for (auto& t : q->timers)
    if (t.due <= now && (!filter || t.hwnd == filter) && (!due || t.due < due->due)) due = &t;
  if (!due) return false;
  if (msg) *msg = MSG{due->hwnd, WM_TIMER, due->id, 0};
  // The next due time counts from now, so missed periods collapse into one: a 100 ms timer peeked
  // 350 ms late fires once, then again 100 ms after this peek.
  if (flags & PM_REMOVE) due->due = now + due->period;
  return true;
}

bool GetMessage(MSG* msg, HWND filter, UINT first, UINT last) {
  auto q = detail::CurrentQueue();
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lk(q->mu);
      seen = q->generation;
    }
    if (PeekMessage(msg, filter, first, last, PM_REMOVE)) return msg->message != WM_QUIT;
    Wait(*q, Clock::time_point::max(), [&](const ThreadQueue& t) { return t.generation != seen; });
  }
}

void WaitMessage() {
  auto q = detail::CurrentQueue();
  Wait(*q, Clock::time_point::max(), [](const ThreadQueue& t) { return PendingLocked(t); });
}

// Wait does not tell why it returned, so the queue is looked at again: false means the deadline
// passed with nothing pending.
bool detail::WaitMessageUntil(Clock::time_point deadline) {
  auto q = detail::CurrentQueue();
  Wait(*q, deadline, [](const ThreadQueue& t) { return PendingLocked(t); });
  std::lock_guard lk(q->mu);
  return PendingLocked(*q);
}

int DiscardPendingMessages(UINT first, UINT last) {
  int removed = 0;
  MSG msg;
  while (PeekMessage(&msg, HWND{}, first, last, PM_REMOVE)) ++removed;
  return removed;
}

bool WaitHandlingSends(const std::function<bool()>& done, Clock::time_point deadline) {
  auto q = detail::CurrentQueue();
  for (;;) {
    // Comes before done(), since a handler run here may be what makes it true.
    detail::ProcessSentMessages(*q);
    std::uint64_t seen;
    {
      std::lock_guard lk(q->mu);
      seen = q->generation;
    }
    // Whatever makes done() true after this look also counts as an arrival (detail::Touch), so it is not missed.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::unique_lock lk(q->mu);
    // The test of `sent` catches a message queued after ProcessSentMessages but before `seen` was
    // read; its generation change would already be included in `seen`.
    const auto arrived = [&] { return q->generation != seen || !q->sent.empty(); };
    if (deadline == Clock::time_point::max()) {
      q->cv.wait(lk, arrived);
    } else if (!q->cv.wait_until(lk, deadline, arrived)) {
      // done() is the caller's code and runs with the mutex free, as it does at the top of the
      // loop.
      lk.unlock();
      return done();
    }
  }
}

void RunHandlingSends(const std::function<void()>& blocking) {
  auto q = detail::CurrentQueue();
  std::atomic<bool> finished{false};
  std::thread helper;
  try {
    helper = std::thread([&] {
      blocking();
      finished = true;
      // Must follow the store to `finished`. The other way round, the waiter could wake, still
      // read false and sleep again with no further arrival to wake it.
      detail::Touch(*q);
    });
  } catch (const std::system_error&) {
    blocking();  // no thread to spare: wait as a plain call does
    return;
  }
  WaitHandlingSends([&] { return finished.load(); }, Clock::time_point::max());
  // The helper uses locals by reference, so it has to end before this function returns.
  helper.join();
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return CallWindowProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int PumpPending() {
  int handled = 0;
  MSG msg;
  while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    ++handled;
    // The quit message is queued again, so the loop must stop here or the next peek would find it
    // once more. It still counts as handled: two posts and a quit return 3.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for the loop that owns the thread
      break;
    }
    if (!IsDialogMessage(msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return handled;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  auto q = detail::QueueOf(hwnd);
  if (!q) return 0;
  // An elapse of 0 becomes 1 ms; a zero period would leave the timer due again at once after each
  // peek.
  const auto period = std::chrono::milliseconds(std::max<UINT>(elapseMs, 1));
  {
    std::lock_guard lk(q->mu);
    // Setting an existing id for the same window replaces that timer and restarts its period.
    std::erase_if(q->timers, [&](const detail::Timer& t) { return t.hwnd == hwnd && t.id == id; });
    q->timers.push_back(detail::Timer{hwnd, id, period, Clock::now() + period});
    // Wakes a GetMessage already asleep, so that it works out its sleep again with the new due
    // time.
    ++q->generation;
  }
  detail::Notify(*q);
  return id;
}

// WM_TIMER is made during a peek, not queued by the timer, so killing one leaves no stale message
// behind.
bool KillTimer(HWND hwnd, UINT_PTR id) {
  auto q = detail::QueueOf(hwnd);
  if (!q) return false;
  std::lock_guard lk(q->mu);
  return std::erase_if(q->timers, [&](const detail::Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

}  // namespace ui
