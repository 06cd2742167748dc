// Message queue semantics: cross-thread send, peek by range, PumpOneMessage, blocking waits, timers,
// sends handled while a box is open.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/pump_one_message.h"
#include "testing/ui/scripted_backend.h"
#include "tests/ui/test_templates.h"
#include "ui/ui.h"

namespace {
using namespace ui;

// A window that records the messages it handles and the thread that handled them.
class Recorder : public CWnd {
 public:
  Recorder() { CreateEx(0, "", 0, 0, 0, 10, 10, HWND{}); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_USER || message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_TIMER ||
        message == WM_LBUTTONUP) {
      seen.push_back(message);
      threads.push_back(std::this_thread::get_id());
      if (message == WM_USER + 5) return static_cast<LRESULT>(wParam * 2);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> seen;
  std::vector<std::thread::id> threads;
};

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST(MessageQueue, SendFromWorkerIsHandledOnOwnerThreadAndReturnsAfterIt) {
  Recorder w;
  std::atomic<bool> returned{false};
  LRESULT result = 0;
  std::thread worker([&] {
    result = SendMessage(w.m_hWnd, WM_USER + 5, 21, 0);
    returned = true;
  });
  WaitMessage();              // returns once the worker's message is here
  EXPECT_FALSE(returned);     // and the worker is still inside SendMessage
  common::PumpOneMessage();
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(result, 42);
  ASSERT_EQ(w.threads.size(), 1u);
  EXPECT_EQ(w.threads[0], std::this_thread::get_id());
}

TEST(MessageQueue, ProgressMovedByWorkerIsClampedOnUiThread) {
  ScriptedBackend b;
  ScopedBackend use(b);
  test_ui::RegisterTestTemplates();
  CDialog dlg(test_ui::kCommandDialog);
  ASSERT_TRUE(dlg.Create());
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Attach(GetDlgItem(dlg.m_hWnd, test_ui::kBar)));
  bar.SetRange32(0, 3);
  std::atomic<bool> done{false};
  const HWND dialog = dlg.m_hWnd;
  std::thread worker([&] {
    for (int p : {1, 2, 3, 9}) bar.SetPos(p);
    done = true;
    PostMessage(dialog, WM_NULL, 0, 0);  // wakes the wait below
  });
  while (!done) {
    common::PumpOneMessage();
    if (!done) WaitMessage();
  }
  worker.join();
  PumpPending();
  EXPECT_EQ(bar.GetPos(), 3);
  EXPECT_EQ(b.LogStartingWith("pos 12"), (std::vector<std::string>{"pos 12 1", "pos 12 2", "pos 12 3"}));
  bar.Detach();
}

TEST(MessageQueue, DiscardRemovesByRangeWithoutDispatching) {
  Recorder w;
  PostMessage(w.m_hWnd, WM_KEYDOWN, 'A', 0);
  PostMessage(w.m_hWnd, WM_USER + 7, 0, 0);
  PostMessage(w.m_hWnd, WM_LBUTTONUP, 0, 0);
  PostMessage(w.m_hWnd, WM_KEYDOWN, 'B', 0);
  EXPECT_EQ(DiscardPendingMessages(WM_KEYFIRST, WM_KEYLAST), 2);
  EXPECT_TRUE(w.seen.empty());
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 7);
  PumpPending();
  EXPECT_EQ(w.seen, (std::vector<UINT>{WM_USER + 7, WM_LBUTTONUP}));
}

TEST(MessageQueue, PumpOneMessageDropsSysKeyAndQuitThenDispatchesOldest) {
  Recorder w;
  PostMessage(w.m_hWnd, WM_SYSKEYDOWN, 'E', 0);
  PostQuitMessage(0);
  PostMessage(w.m_hWnd, WM_USER + 1, 0, 0);
  PostMessage(w.m_hWnd, WM_USER + 2, 0, 0);
  common::PumpOneMessage();
  EXPECT_EQ(w.seen, (std::vector<UINT>{WM_USER + 1}));
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, HWND{}, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE));
  EXPECT_FALSE(PeekMessage(&m, HWND{}, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  common::PumpOneMessage();
  common::PumpOneMessage();  // nothing left: returns without waiting
  EXPECT_EQ(w.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

// One step drops one system key: a second one pending is the oldest message and is dispatched.
TEST(MessageQueue, PumpOneMessageDropsOnlyTheOldestSysKey) {
  Recorder w;
  PostMessage(w.m_hWnd, WM_SYSKEYDOWN, 'E', 0);
  PostMessage(w.m_hWnd, WM_SYSKEYDOWN, 'W', 0);
  PostMessage(w.m_hWnd, WM_USER + 1, 0, 0);
  common::PumpOneMessage();
  EXPECT_EQ(w.seen, (std::vector<UINT>{WM_SYSKEYDOWN}));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  PumpPending();
}

TEST(MessageQueue, BlockingWaitDoesNotSpin) {
  Recorder w;
  const HWND target = w.m_hWnd;
  std::thread poster([target] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    PostMessage(target, WM_USER + 3, 0, 0);
  });
  const double cpu0 = ThreadCpuSeconds();
  WaitMessage();
  const double cpu = ThreadCpuSeconds() - cpu0;
  poster.join();
  PumpPending();
  EXPECT_EQ(w.seen, (std::vector<UINT>{WM_USER + 3}));
  // A spinning wait would have burnt the whole 400 ms on this thread.
  EXPECT_LT(cpu, 0.1);
}

TEST(MessageQueue, GetMessageReturnsFalseOnQuit) {
  PostQuitMessage(3);
  MSG m;
  EXPECT_FALSE(GetMessage(&m, HWND{}, 0, 0));
  EXPECT_EQ(m.wParam, 3u);
}

TEST(MessageQueue, TimerPostsWmTimerUntilKilled) {
  Recorder w;
  w.SetTimer(1, 10);
  while (w.seen.size() < 2) {
    WaitMessage();
    PumpPending();
  }
  EXPECT_EQ(w.seen[0], WM_TIMER);
  EXPECT_TRUE(w.KillTimer(1));
  PumpPending();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // three periods of a timer still running
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, HWND{}, 0, 0, PM_NOREMOVE));
}

TEST(MessageQueue, MessagesToDestroyedWindowsAreDropped) {
  auto* w = new Recorder;
  const HWND h = w->m_hWnd;
  PostMessage(h, WM_USER + 1, 0, 0);
  delete w;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(PumpPending(), 1);  // taken from the queue, delivered to nobody
  EXPECT_FALSE(PostMessage(h, WM_USER + 1, 0, 0));
  EXPECT_EQ(SendMessage(h, WM_USER + 5, 1, 0), 0);
  std::thread t([h] { EXPECT_EQ(SendMessage(h, WM_USER + 5, 1, 0), 0); });
  t.join();
}

TEST(MessageQueue, SendToThreadThatEndedDoesNotHang) {
  HWND h;
  std::thread owner([&h] {
    auto* w = new Recorder;  // left behind on purpose: its thread ends with it still existing
    h = w->m_hWnd;
  });
  owner.join();
  EXPECT_EQ(SendMessage(h, WM_USER + 5, 1, 0), 0);
}

// A box keeps the thread reachable: a worker's SendMessage is handled while the box is still open (its
// answer waits for that), and posted messages wait for the box to close.
TEST(MessageQueue, OpenBoxStillHandlesSendsButNotPostedMessages) {
  ScriptedBackend b;
  ScopedBackend use(b);
  b.SetFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
  Recorder w;
  PostMessage(w.m_hWnd, WM_USER + 7, 0, 0);
  b.AnswerBoxWhen([&] { return !w.seen.empty(); }, IDOK);
  LRESULT result = 0;
  std::thread worker([&] { result = SendMessage(w.m_hWnd, WM_USER + 5, 21, 0); });
  EXPECT_EQ(MessageBox(nullptr, "Go on?", "Question", MB_OKCANCEL), IDOK);
  EXPECT_EQ(w.seen, (std::vector<UINT>{WM_USER + 5}));
  PumpPending();  // releases the worker should the box have failed to
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(w.threads[0], std::this_thread::get_id());
  EXPECT_EQ(w.seen, (std::vector<UINT>{WM_USER + 5, WM_USER + 7}));
  EXPECT_TRUE(b.Logged("box Question: Go on? [OKCANCEL] -> OK"));
}

TEST(Threads, WorkerRunsAndStartFailureIsReported) {
  static std::atomic<int> ran{0};
  ran = 0;
  auto proc = [](void* p) -> UINT {
    ran += *static_cast<int*>(p);
    return 0;
  };
  int one = 1;
  EXPECT_TRUE(BeginThread(proc, &one));
  FailNextThreadStarts(1);
  EXPECT_FALSE(BeginThread(proc, &one));
  EXPECT_TRUE(BeginThread(proc, &one));
  WaitForThreads();
  EXPECT_EQ(ran.load(), 2);
}

}  // namespace
