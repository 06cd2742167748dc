// The wire trace: one timestamped line per exchange, plain hex below the key, speed changes, short reads with
// what did arrive, written through so that a killed run keeps every line already seen.
#include "cli/trace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_file.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(WireTrace, OneLinePerExchangeFlushedAsItHappens) {
  test_support::TempFile file("trace");
  cli::WireTrace trace(file.Path());
  ASSERT_TRUE(trace.Ok()) << trace.Error();
  const std::uint8_t wake[] = {'F', 'L', 'A', 'S', 'H', 'V', 0x5A, 0xA5};
  const std::uint8_t part[] = {0x50, 0x5A};
  trace.OnOpened("/dev/ttyUSB0");
  trace.OnLineSettings("9600,N,8,2");
  trace.OnSent(wake, sizeof wake);
  trace.OnReceived(part, 0, 1, platform::SerialError::kTimeout);
  trace.OnReceived(part, 2, 48, platform::SerialError::kHungUp);
  trace.OnReceived(part, 1, 1, platform::SerialError::kNone);
  trace.OnClosed();
  trace.Note("exit 0");
  // Read while the trace is still open: nothing waits in a buffer.
  const std::vector<std::string> lines = Lines(file.Path());
  const std::vector<std::string> bodies = {"# open /dev/ttyUSB0",
                                           "= 9600,N,8,2",
                                           "> 464C415348565AA5",
                                           "< (0/1 bytes: timed out)",
                                           "< 505A (2/48 bytes: line hung up)",
                                           "< 50",
                                           "# close",
                                           "# exit 0"};
  ASSERT_EQ(lines.size(), bodies.size());
  const std::regex stamp(R"(^\d+\.\d{6} )");
  double last = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_search(lines[i], stamp)) << lines[i];
    EXPECT_EQ(lines[i].substr(lines[i].find(' ') + 1), bodies[i]);
    const double t = std::stod(lines[i]);
    EXPECT_GE(t, last);
    last = t;
  }
}

TEST(WireTrace, AFileThatCannotBeWrittenSaysWhy) {
  cli::WireTrace trace("/nonexistent-dir/trace.txt");
  EXPECT_FALSE(trace.Ok());
  EXPECT_EQ(trace.Error(), "No such file or directory");
}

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
