// The console backend: boxes on the error stream, OK/Cancel answered from the input stream or preset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "tests/ui/test_templates.h"
#include "ui/console/console_backend.h"
#include "ui/ui.h"

namespace {
using namespace ui;

// A pipe whose write end is filled and closed before the backend reads, like `echo yes | hlx520-flash`.
struct Pipe {
  explicit Pipe(const std::string& input) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    if (!input.empty()) (void)!::write(fds[1], input.data(), input.size());
    ::close(fds[1]);
    in = ::fdopen(fds[0], "r");
  }
  ~Pipe() {
    if (in) std::fclose(in);
  }
  std::FILE* in = nullptr;
};

struct Captured {
  Captured() : file(std::tmpfile()) {}
  ~Captured() { std::fclose(file); }
  std::string Text() {
    std::fflush(file);
    std::rewind(file);
    std::string s;
    for (int c; (c = std::fgetc(file)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
  }
  std::FILE* file;
};

TEST(ConsoleBackend, OkCancelBoxAnsweredFromPipe) {
  struct Case {
    std::string input;
    int expect;
  } cases[] = {
      {"y\n", IDOK},       {"yes\n", IDOK},   {"YES\n", IDOK},   {" Yes \n", IDOK},   {"y", IDOK},
      {"n\n", IDCANCEL},   {"no\n", IDCANCEL}, {"\n", IDCANCEL}, {"yess\n", IDCANCEL}, {"", IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Pipe pipe(c.input);
    Captured err;
    ConsoleBackend b(pipe.in, err.file);
    ScopedBackend use(b);
    EXPECT_EQ(ui::MessageBox(nullptr, "Do you wish to exit this program?", "Confirmation",
                             MB_OKCANCEL | MB_ICONQUESTION),
              c.expect);
    EXPECT_EQ(err.Text().rfind("Confirmation: Do you wish to exit this program?\n", 0), 0u);
  }
}

TEST(ConsoleBackend, PresetAnswerIsUsedWithoutReading) {
  Pipe pipe("n\n");
  Captured err;
  ConsoleBackend b(pipe.in, err.file);
  ScopedBackend use(b);
  b.AnswerConfirmations(IDOK);
  EXPECT_EQ(ui::MessageBox(nullptr, "q", "Confirmation", MB_OKCANCEL), IDOK);
  EXPECT_EQ(err.Text(), "Confirmation: q\n");
  EXPECT_EQ(std::fgetc(pipe.in), 'n');  // input untouched
}

TEST(ConsoleBackend, PlainBoxIsPrintedAndNotAsked) {
  Pipe pipe("");
  Captured err;
  ConsoleBackend b(pipe.in, err.file);
  ScopedBackend use(b);
  EXPECT_EQ(ui::MessageBox(nullptr, "Ensure that all connections\nPlease try again.", "Error", MB_OK | MB_ICONSTOP),
            IDOK);
  EXPECT_EQ(ui::AppMessageBox("File unknown"), IDOK);
  EXPECT_EQ(err.Text(), "Error: Ensure that all connections\nPlease try again.\n" + AppTitle() + ": File unknown\n");
  ASSERT_EQ(b.Boxes().size(), 2u);
  EXPECT_EQ(b.Boxes()[0].caption, "Error");
}

TEST(ConsoleBackend, ProgressDrawnOnlyWhenAsked) {
  Captured err;
  ConsoleBackend b(nullptr, err.file);
  ScopedBackend use(b);
  b.SetProgressDrawing(true);
  test_ui::RegisterTestTemplates();
  CDialog dlg(test_ui::kCommandDialog);
  ASSERT_TRUE(dlg.Create());
  CProgressCtrl bar;
  bar.Attach(GetDlgItem(dlg.m_hWnd, test_ui::kBar));
  bar.SetRange32(0, 4);
  bar.SetPos(2);
  bar.SetPos(4);
  bar.SetPos(-1);  // emptied: the line ends
  const std::string text = err.Text();
  EXPECT_NE(text.find(" 50%"), std::string::npos);
  EXPECT_NE(text.find("100%\n"), std::string::npos);
  bar.Detach();
}

TEST(ConsoleBackend, ActionsDriveModalLoopAndItEndsWhenTheyRunOut) {
  Captured err;
  ConsoleBackend b(nullptr, err.file);
  ScopedBackend use(b);
  b.AnswerConfirmations(IDOK);
  test_ui::RegisterTestTemplates();
  CDialog dlg(test_ui::kCommandDialog);
  EXPECT_EQ(dlg.DoModal(), kModalFailed);  // nothing to do: no waiting for input that cannot come
  b.QueueAction([](HWND d) { ClickButton(d, IDCANCEL); });
  CDialog again(test_ui::kCommandDialog);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
}

// The console turns its actions into input through the same core as every backend: a disabled owner
// takes none of it.
TEST(ConsoleBackend, DisabledOwnerTakesNoInput) {
  Captured err;
  ConsoleBackend b(nullptr, err.file);
  ScopedBackend use(b);
  test_ui::RegisterTestTemplates();
  CDialog owner(test_ui::kCommandDialog);
  ASSERT_TRUE(owner.Create());
  CDialog child(test_ui::kOptionsDialog, &owner);
  bool taken = true;
  b.QueueAction([&](HWND) {
    taken = PressKey(owner.m_hWnd, VK_ESCAPE) || PressCloseBox(owner.m_hWnd) ||
            ClickButton(owner.m_hWnd, IDCANCEL);
  });
  b.QueueAction([](HWND active) { ClickButton(active, IDCANCEL); });
  EXPECT_EQ(child.DoModal(), IDCANCEL);
  EXPECT_FALSE(taken);
  EXPECT_TRUE(owner.IsWindowVisible());
  EXPECT_FALSE(owner.IsEnded());
}

// A window on the test's thread that counts the messages sent to it.
class SendTarget : public CWnd {
 public:
  SendTarget() { CreateEx(0, "", 0, 0, 0, 10, 10, HWND{}); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 5) return static_cast<LRESULT>(++handled);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int handled = 0;
};

// While the question waits for its line, a worker's SendMessage to the UI thread is still handled: here
// the answer is only typed once that send has returned. (Should the send be stuck, a watchdog answers "n"
// after a long while so the test fails instead of hanging.)
TEST(ConsoleBackend, QuestionStillHandlesWorkersSends) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::FILE* in = ::fdopen(fds[0], "r");
  Captured err;
  ConsoleBackend b(in, err.file);
  ScopedBackend use(b);
  SendTarget target;
  std::mutex mu;
  std::condition_variable cv;
  bool answered = false;
  auto answer = [&](const char* line) {
    {
      std::lock_guard lk(mu);
      if (answered) return;
      answered = true;
    }
    cv.notify_all();
    (void)!::write(fds[1], line, 2);
  };
  std::thread worker([&] {
    if (SendMessage(target.m_hWnd, WM_USER + 5, 0, 0) == 1) answer("y\n");
  });
  std::thread watchdog([&] {
    std::unique_lock lk(mu);
    if (cv.wait_for(lk, std::chrono::seconds(60), [&] { return answered; })) return;
    lk.unlock();
    answer("n\n");
  });
  EXPECT_EQ(ui::MessageBox(nullptr, "Go on?", "Confirmation", MB_OKCANCEL), IDOK);
  EXPECT_EQ(target.handled, 1);
  PumpPending();  // releases the worker should the box have failed to
  worker.join();
  answer("n\n");  // stops the watchdog
  watchdog.join();
  ::close(fds[1]);
  std::fclose(in);
}

}  // namespace
