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
  std::unique_ptr<char[]> buffer;
  std::int32_t length = -1;
  std::string problem;
  ASSERT_TRUE(firmware::ReadRegularFile(file.Write(text), kNoLimit, buffer, length, problem)) << problem;
  ASSERT_EQ(length, 70000);
  EXPECT_EQ(std::string(buffer.get(), 70000), text);
  EXPECT_TRUE(firmware::ReadRegularFile(file.Write(""), kNoLimit, buffer, length, problem));
  EXPECT_EQ(length, 0);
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
    auto buffer = std::make_unique<char[]>(1);
    buffer[0] = 'k';
    std::int32_t length = 1;
    std::string problem;
    EXPECT_FALSE(firmware::ReadRegularFile(c.path, kNoLimit, buffer, length, problem)) << c.path;
    EXPECT_EQ(problem, c.problem) << c.path;
    EXPECT_EQ(length, 1) << c.path;
    EXPECT_EQ(buffer[0], 'k') << c.path;
  }
}

}  // namespace
