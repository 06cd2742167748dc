// A batch's trace in a shared folder is written through the descriptor it was created with: a second name
// (a hard link) or another file put under its name after the creation changes nothing, where opening the
// name again would refuse the trace or write someone else's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/trace.h"
#include "shop/files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(WireTrace, ACreatedTraceIsWrittenThroughItsOwnDescriptor) {
  const test_support::TempDir dir("trace_descriptor");
  const fs::path second = dir.Path() / "second-name";
  const struct {
    const char* name;
    bool replaced;  // another file now has the name; else the trace has a second name
  } cases[] = {{"a second name", false}, {"another file under the name", true}};
  for (const auto& c : cases) {
    std::string error;
    std::FILE* file = nullptr;
    const std::string path = shop::CreateUniqueFile(dir.Path().string(), "pts3-time", ".trace", error, &file);
    ASSERT_FALSE(path.empty()) << error;
    ASSERT_NE(file, nullptr);
    cli::KeepTraceFile(path, file);
    fs::create_hard_link(path, second);
    if (c.replaced) {
      fs::remove(path);
      std::ofstream(path) << "someone's file\n";
    }
    {
      cli::WireTrace trace(path);
      ASSERT_TRUE(trace.Ok()) << c.name << ": " << trace.Error();
      trace.Note("written");
    }
    EXPECT_NE(ReadAll(second).find("# written"), std::string::npos) << c.name << ": the created file holds the trace";
    if (c.replaced) {
      EXPECT_EQ(ReadAll(path), "someone's file\n") << "the file put under the name is left alone";
    }
    fs::remove(path);
    fs::remove(second);
  }
}

}  // namespace
