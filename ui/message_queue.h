// Per-thread message queues with the semantics the dialogs rely on:
// - PostMessage queues a message for the thread that owns the target window and returns at once;
// - SendMessage from the owning thread calls the window procedure directly; from any other thread it
//   queues the message and blocks until the owning thread has handled it, then returns its result;
// - PeekMessage first handles messages sent from other threads, then looks at posted messages
//   (oldest first) whose number lies in [first, last] (0, 0 = all) and may remove one without dispatching it;
// - timers produce WM_TIMER when a peek finds nothing else in range;
// - waiting (GetMessage, WaitMessage) blocks on a condition variable, never spins.
// Every thread gets its queue the first time it uses one of these calls.
#pragma once
#include <chrono>
#include <functional>

#include "ui/messages.h"
#include "ui/types.h"

namespace ui {

struct MSG {
  HWND hwnd;  // null for thread messages such as WM_QUIT
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Queues a message for hwnd's thread. False when hwnd names no window.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT (wParam = exitCode) for the calling thread.
void PostQuitMessage(int exitCode);
// Delivers a message and returns the handler's result; 0 when hwnd names no window or the window
// (or its thread) went away before handling it.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Looks for a posted message of the calling thread for `filter` (null = any window, and thread messages)
// in [first, last]; removes it when flags has PM_REMOVE. Does not dispatch it.
bool PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT flags);
// Waits for a message in range, removes it, and returns false for WM_QUIT.
bool GetMessage(MSG* msg, HWND filter, UINT first, UINT last);
// Blocks until the calling thread has a message pending (posted, sent, or a due timer); returns at once
// if one is already pending.
void WaitMessage();
// Removes, without dispatching, every posted message of the calling thread with a number in [first, last]
// (input given while the window could not answer). Returns how many were removed.
int DiscardPendingMessages(UINT first, UINT last);
// Hands the message to its window's procedure. Returns its result (0 for thread messages).
LRESULT DispatchMessage(const MSG* msg);
// Key translation has nothing to do here: mnemonics and dialog keys are handled by IsDialogMessage.
inline bool TranslateMessage(const MSG*) { return false; }

// Handles the dialog keys (Escape, Enter, Tab, Alt+mnemonic, Alt+F4) when msg belongs to a dialog or one
// of its controls; true when it consumed the message.
bool IsDialogMessage(const MSG& msg);

// Dispatches every message pending for the calling thread (dialog keys included) without waiting.
// Returns the number handled. For tests and backends driving modeless windows.
int PumpPending();

// For backends whose boxes wait for the operator: the waiting thread stays reachable by SendMessage, as
// it is inside a native box. Messages other threads send to it are handled meanwhile; posted messages and
// timers stay queued.
// Blocks until done() holds or the deadline passes; done() is looked at after every handled message and
// whenever a message arrives. Returns done().
bool WaitHandlingSends(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);
// Runs `blocking` (a read of the operator's answer) on a helper thread and handles sent messages as above
// until it has returned.
void RunHandlingSends(const std::function<void()>& blocking);

// Timers of a window; they post WM_TIMER to the window's thread every `elapseMs` until killed.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
bool KillTimer(HWND hwnd, UINT_PTR id);

}  // namespace ui
