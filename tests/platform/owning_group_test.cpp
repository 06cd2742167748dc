// The group that owns a device file, by name, and nothing for a file that is not there.
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/owning_group.h"

namespace fs = std::filesystem;

namespace {

TEST(OwningGroup, NameOfTheFilesGroupOrNothingForAMissingFile) {
  const fs::path file = fs::temp_directory_path() / ("hlx_group_" + std::to_string(::getpid()));
  std::ofstream(file) << "x";
  // A new file belongs to the creator's group.
  const group* g = ::getgrgid(::getegid());
  const std::string expected = g != nullptr ? g->gr_name : std::to_string(::getegid());
  EXPECT_EQ(platform::OwningGroup(file.string()), expected);
  fs::remove(file);
  EXPECT_EQ(platform::OwningGroup(file.string()), std::nullopt);
}

}  // namespace
