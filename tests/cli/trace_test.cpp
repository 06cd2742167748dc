// The wire trace: one timestamped line per exchange, plain hex below the key, speed changes, short reads with
// what did arrive, written through so that a killed run keeps every line already seen.
#include "cli/trace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/temp_file.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide_text.h"
#endif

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
  // The system's own words for a missing folder.
#ifdef _WIN32
  EXPECT_EQ(trace.Error(), platform::Win32ErrorText(ERROR_PATH_NOT_FOUND));
#else
  EXPECT_EQ(trace.Error(), "No such file or directory");
#endif
}

}  // namespace
