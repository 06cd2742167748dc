// Worker threads. A worker never touches a control directly: it sends messages to the UI thread.
#pragma once
#include "ui/types.h"

namespace ui {

using ThreadProc = UINT (*)(void* param);

// Starts proc(param) on a new thread at once (normal priority, default stack). False when the thread
// could not be started; proc is then not run.
bool BeginThread(ThreadProc proc, void* param);

// Blocks until every thread started by BeginThread has returned (tests call it before they end).
void WaitForThreads();

// Tests: makes the next `count` BeginThread calls fail as if the system refused the thread.
void FailNextThreadStarts(int count);

}  // namespace ui
