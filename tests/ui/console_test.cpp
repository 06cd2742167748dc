// The console backend: boxes on the error stream, OK/Cancel answered from the input stream or preset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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
  CDialog dlg(102);
  ASSERT_TRUE(dlg.Create());
  CProgressCtrl bar;
  bar.Attach(GetDlgItem(dlg.m_hWnd, 1002));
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
  CDialog dlg(102);
  EXPECT_EQ(dlg.DoModal(), kModalFailed);  // nothing to do: no waiting for input that cannot come
  b.QueueAction([](HWND d) { ClickButton(d, IDCANCEL); });
  CDialog again(102);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
}

}  // namespace
