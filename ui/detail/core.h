// Internals of the window framework shared by its source files: thread queues and the window table.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ui/message_queue.h"
#include "ui/window.h"

namespace ui::detail {

using Clock = std::chrono::steady_clock;

// Private messages of the built-in window procedures.
inline constexpr UINT kSelectItem = 0x7F01;  // combo box: wParam = index; a user's choice (notifies)

struct ThreadQueue;

// A message sent from another thread, or a function to run on the owner thread.
struct SentMessage {
  MSG msg;
  std::function<LRESULT()> fn;     // when set, run instead of a window procedure
  std::shared_ptr<ThreadQueue> sender;
  LRESULT result = 0;
  bool done = false;               // guarded by sender->mu
};

struct Timer {
  HWND hwnd;
  UINT_PTR id = 0;
  Clock::duration period{};
  Clock::time_point due{};
};

struct ThreadQueue {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  std::uint64_t generation = 0;   // counts arrivals, so waits can tell new messages from old ones
  bool alive = true;
  std::thread::id owner;
};

// The calling thread's queue (made on first use).
std::shared_ptr<ThreadQueue> CurrentQueue();
// Handles every message sent to the calling thread from other threads.
void ProcessSentMessages(ThreadQueue& q);
// Notifies the queue's thread of an arrival (condition variable and, on the UI thread, the backend).
void Notify(ThreadQueue& q);
// Counts an arrival that is no message (a helper thread finished) and notifies, so that waits wake and look.
void Touch(ThreadQueue& q);
// WaitMessage with a deadline; true when a message is pending. For waits on something other threads
// change without a message (the scripted backend's WaitUntil).
bool WaitMessageUntil(Clock::time_point deadline);
// Runs fn on hwnd's owner thread (directly when that is the calling thread); 0 when hwnd is gone.
LRESULT RunOnOwnerThread(HWND hwnd, const std::function<LRESULT()>& fn);
bool IsUiThread();
void SetUiThread(std::thread::id id);

// The window table. All access goes through these functions, under one lock.
struct WindowRecord {
  WindowState state;
  std::shared_ptr<ThreadQueue> queue;
  CWnd* object = nullptr;
  std::vector<HWND> children;
};

HWND CreateRecord(WindowState initial);
// The first state of a control on `dialog`, as a template or CreateControl gives it: visible and enabled as
// its style says.
WindowState ControlState(HWND dialog, WindowKind kind, int id, std::string text, const CRect& rect, DWORD style);
void RemoveRecord(HWND hwnd);
std::shared_ptr<ThreadQueue> QueueOf(HWND hwnd);
CWnd* ObjectOf(HWND hwnd);
bool SetObject(HWND hwnd, CWnd* object, CWnd* expected);
// Changes a window's state under the lock; mutate returns whether anything changed. The backend hears
// of a change after the lock is released. False when hwnd names no window.
bool Update(HWND hwnd, Change change, const std::function<bool(WindowState&)>& mutate);
std::optional<WindowState> Snapshot(HWND hwnd);
std::vector<HWND> Children(HWND hwnd);

// The dialog that hwnd is or belongs to, or null.
HWND DialogOf(HWND hwnd);
// Enabled and visible, and so is every window up to the top-level one.
bool AcceptsInput(HWND hwnd);
// The top-level window (dialog or popup) that hwnd is or belongs to, or null.
HWND TopLevelOf(HWND hwnd);

}  // namespace ui::detail
