// Reading a designer's file on Windows: bytes come as they are on disk (no CR LF folding, no end at
// Ctrl-Z), a UTF-8 path with letters outside the code page opens, and folders and devices are refused
// with a reason, leaving the buffer as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "firmware/text_file.h"

namespace {

constexpr std::int64_t kNoLimit = std::int64_t{1} << 30;

std::filesystem::path TempPath(const std::u8string& name) {
  return std::filesystem::temp_directory_path() / std::filesystem::path(name);
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(ReadRegularFileWin32, ReadsTheBytesOnDiskUnderAUtf8Name) {
  const std::filesystem::path path = TempPath(u8"firmware_\u00e9\u00df\u4e2d.mot");
  const std::string text = std::string("S00600004844521B\r\n\x1Atail\r\r\n", 27);
  { std::ofstream(path, std::ios::binary) << text; }
  const firmware::FileBytes read = firmware::ReadRegularFile(Utf8(path), kNoLimit);
  EXPECT_EQ(read.problem, "");
  ASSERT_EQ(read.length, static_cast<std::int32_t>(text.size()));
  EXPECT_EQ(std::string(read.bytes.get(), text.size()), text);
  std::filesystem::remove(path);
}

TEST(ReadRegularFileWin32, RefusesWhatIsNotARegularFile) {
  const std::string folder = Utf8(std::filesystem::temp_directory_path());
  const std::string missing = Utf8(TempPath(u8"firmware_missing_file.mot"));
  for (const std::string& path : {folder, std::string("NUL"), std::string("\\\\.\\COM5"), std::string("C:\\work\\com7.mot"), missing}) {
    const firmware::FileBytes refused = firmware::ReadRegularFile(path, kNoLimit);
    EXPECT_FALSE(refused.problem.empty()) << path;
    EXPECT_EQ(refused.bytes, nullptr) << path;
  }
}

}  // namespace
