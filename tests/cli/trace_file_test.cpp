// Trace files that are no regular file, or that fill up: refused at once, or told once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/trace.h"
#include "tests/cli/log/as_another_user.h"
#include "tests/support/temp_dir.h"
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

// --trace FILE in a folder others write in: a link or a file another user put under the name is never
// truncated (root's file would become the wire trace); this user's own file is, as the user asked.
TEST(WireTrace, AFileAnotherUserPutThereIsNeverTruncated) {
  if (const std::string why = test_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const test_support::TempDir temp("hlx_trace_plant");
  const std::filesystem::path shared = test_support::SharedFolder(temp.Path(), "shared");
  const std::filesystem::path victim = temp.Path() / "victim";
  std::ofstream(victim) << "root's file\n";
  ASSERT_TRUE(test_support::AsAnotherUser([&] {
    std::error_code ec;
    std::filesystem::create_symlink(victim, shared / "link.trace", ec);
    std::ofstream(shared / "theirs.trace") << "nobody's file\n";
    return !ec && ::chmod((shared / "theirs.trace").c_str(), 0666) == 0;
  }));
  const auto read = [](const std::filesystem::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  };
  const struct {
    const char* name;
    const char* error;
  } refused[] = {{"link.trace", "a symbolic link"}, {"theirs.trace", "belongs to another user"}};
  for (const auto& c : refused) {
    cli::WireTrace trace((shared / c.name).string());
    EXPECT_FALSE(trace.Ok()) << c.name;
    EXPECT_EQ(trace.Error(), c.error) << c.name;
  }
  EXPECT_EQ(read(victim), "root's file\n");
  EXPECT_EQ(read(shared / "theirs.trace"), "nobody's file\n");
  std::ofstream(shared / "mine.trace") << "an older trace of this user's\n";
  {
    cli::WireTrace trace((shared / "mine.trace").string());
    ASSERT_TRUE(trace.Ok()) << trace.Error();
    trace.Note("new");
  }
  EXPECT_EQ(read(shared / "mine.trace").substr(8), " # new\n") << "truncated, then written";
}

}  // namespace
