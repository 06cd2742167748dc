// Trace files that are no regular file, or that fill up: refused at once, or told once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/trace.h"
#include "tests/support/temp_file.h"

namespace {

// A FIFO with no reader would block the open (where a first Ctrl-C was lost); a device takes the trace
// somewhere else. Both are refused at once.
TEST(WireTrace, OnlyARegularFileIsTaken) {
  const test_support::TempFile fifo("trace_fifo");
  std::remove(fifo.Path().c_str());
  ASSERT_EQ(::mkfifo(fifo.Path().c_str(), 0600), 0);
  cli::WireTrace trace(fifo.Path());
  EXPECT_FALSE(trace.Ok());
  EXPECT_FALSE(trace.Error().empty());
  std::remove(fifo.Path().c_str());
}

// A file on a full disk: every line after the limit fails, and the failure is told once.
TEST(WireTrace, ALineThatCannotBeWrittenIsToldOnce) {
  const test_support::TempFile file("trace_full");
  const pid_t child = ::fork();
  if (child == 0) {
    // The file-size limit makes a regular file full at 200 bytes; the signal it sends is ignored, as a
    // full disk sends none.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{200, 200};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    cli::WireTrace trace(file.Path());
    int notices = 0;
    std::string reason;
    trace.OnWriteFailure([&](const std::string& why) {
      ++notices;
      reason = why;
    });
    for (int i = 0; i < 50; ++i) trace.Note("line " + std::to_string(i) + " of a trace that does not fit");
    ::_exit(trace.Ok() && notices == 1 && reason == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "one notice with the reason";
}

}  // namespace
