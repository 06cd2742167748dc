// The group to join for a device: its owning group only when that group may read and write it and is not
// root, and nothing for a file that is not there.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/owning_group.h"

namespace fs = std::filesystem;

namespace {

TEST(GroupWithAccess, OnlyAGroupThatMayReadAndWriteAndIsNotRoot) {
  const fs::path file = fs::temp_directory_path() / ("hlx_group_" + std::to_string(::getpid()));
  std::ofstream(file) << "x";
  // A new file belongs to the creator's group; as root, it is handed to another group so that the case
  // of a group worth joining can be seen at all.
  gid_t gid = ::getegid();
  if (gid == 0) {
    gid = 20;
    ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), gid), 0);
  }
  const group* g = ::getgrgid(gid);
  const std::string name = g != nullptr ? g->gr_name : std::to_string(gid);

  const struct {
    mode_t mode;
    bool join;
  } cases[] = {{0660, true}, {0666, true}, {0640, false}, {0620, false}, {0600, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    EXPECT_EQ(platform::GroupWithAccess(file.string()), c.join ? std::optional(name) : std::nullopt) << std::oct << c.mode;
  }
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), 0), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    EXPECT_EQ(platform::GroupWithAccess(file.string()), std::nullopt) << "root's group is never suggested";
  }
  fs::remove(file);
  EXPECT_EQ(platform::GroupWithAccess(file.string()), std::nullopt);
}

}  // namespace
