// Reading a designer's file: a regular file is read whole; anything else is refused at once with a reason,
// and the buffer is left as it was.
#include "firmware/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_file.h"

namespace {

// Big enough for every file these cases read; the bound itself is tested through the extractor.
constexpr std::int64_t kNoLimit = std::int64_t{1} << 30;

TEST(ReadRegularFile, ReadsARegularFileWhole) {
  test_support::TempFile file("text_file_regular");
  std::string text(70000, 'S');
  text[69999] = '\n';
  const firmware::FileBytes whole = firmware::ReadRegularFile(file.Write(text), kNoLimit);
  ASSERT_EQ(whole.problem, "");
  ASSERT_EQ(whole.length, 70000);
  EXPECT_EQ(std::string(whole.bytes.get(), 70000), text);
  const firmware::FileBytes empty = firmware::ReadRegularFile(file.Write(""), kNoLimit);
  EXPECT_EQ(empty.problem, "");
  EXPECT_EQ(empty.length, 0);
}

// A FIFO without a writer would block an ordinary open for ever; a directory and a device are no texts.
TEST(ReadRegularFile, RefusesWhatIsNotARegularFile) {
  test_support::TempFile fifo("text_file_fifo");
  ASSERT_EQ(::mkfifo(fifo.Path().c_str(), 0600), 0) << std::strerror(errno);
  struct Case {
    std::string path;
    std::string problem;
  };
  const Case cases[] = {
      {fifo.Path(), "not a regular file"},
      {::testing::TempDir(), "not a regular file"},
      {"/dev/null", "not a regular file"},
      {fifo.Path() + ".missing", std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    const firmware::FileBytes refused = firmware::ReadRegularFile(c.path, kNoLimit);
    EXPECT_EQ(refused.problem, c.problem) << c.path;
    EXPECT_EQ(refused.bytes, nullptr) << c.path;
  }
}

}  // namespace
