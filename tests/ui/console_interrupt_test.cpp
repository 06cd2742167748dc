// The console's question with an interrupt descriptor (the command line's stop signals): a stop answers it
// Cancel at once or while it waits, a real answer takes only its own line, and a prompt whose answer does
// not come from a terminal ends its line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "ui/console/console_backend.h"
#include "ui/ui.h"

namespace {
using namespace ui;

struct PipeFds {
  PipeFds() { ok = ::pipe(fds) == 0; }
  ~PipeFds() {
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  void CloseWrite() {
    ::close(fds[1]);
    fds[1] = -1;
  }
  bool ok = false;
  int fds[2] = {-1, -1};
};

std::string ReadAll(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
  return s;
}

int Ask(ConsoleBackend& backend) {
  ScopedBackend use(backend);
  return ui::MessageBox(nullptr, "Go on?", "Vortane Updater", MB_OKCANCEL | MB_ICONWARNING);
}

TEST(ConsoleQuestion, AStopAnswersCancelAndAnAnswerTakesOnlyItsLine) {
  const struct {
    const char* input;
    bool stopFirst;
    int answer;
    const char* leftUnread;
  } cases[] = {
      {"y\nmore", false, IDOK, "more"},
      {"n\nmore", false, IDCANCEL, "more"},
      {"y\n", true, IDCANCEL, "y\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    PipeFds input, stop;
    ASSERT_TRUE(input.ok && stop.ok);
    ASSERT_EQ(::write(input.fds[1], c.input, std::char_traits<char>::length(c.input)),
              static_cast<ssize_t>(std::char_traits<char>::length(c.input)));
    input.CloseWrite();
    if (c.stopFirst) {
      ASSERT_EQ(::write(stop.fds[1], "x", 1), 1);
    }
    std::FILE* in = ::fdopen(::dup(input.fds[0]), "r");
    std::FILE* err = std::tmpfile();
    ConsoleBackend backend(in, err);
    backend.SetInterruptFd(stop.fds[0]);
    EXPECT_EQ(Ask(backend), c.answer);
    EXPECT_EQ(ReadAll(err), "Vortane Updater: Go on?\nOK? [y/N]\n") << "the prompt ends its line in a log";
    char rest[16] = {};
    const ssize_t n = ::read(input.fds[0], rest, sizeof rest);
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), c.leftUnread);
    std::fclose(err);
    std::fclose(in);
  }
}

TEST(ConsoleQuestion, AStopWhileWaitingForTheAnswerCancels) {
  PipeFds input, stop;
  ASSERT_TRUE(input.ok && stop.ok);
  std::FILE* in = ::fdopen(::dup(input.fds[0]), "r");
  std::FILE* err = std::tmpfile();
  ConsoleBackend backend(in, err);
  backend.SetInterruptFd(stop.fds[0]);
  // Nobody types: only the stop can end the wait.
  std::thread signal([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    (void)!::write(stop.fds[1], "x", 1);
  });
  EXPECT_EQ(Ask(backend), IDCANCEL);
  signal.join();
  std::fclose(err);
  std::fclose(in);
}

}  // namespace
