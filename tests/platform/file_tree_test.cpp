// Reading a copied machine under a root that someone else built: every path and every link stays inside the
// root, whichever resolver finds it (the kernel's openat2 or the tree's own walk), and only regular files are
// read, 64 KiB at most, so that FIFOs, devices and huge files neither hang the reader nor fill its memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/posix/file_tree.h"

namespace fs = std::filesystem;
using platform::FileTree;

namespace {

constexpr char kCanary[] = "canary-outside-the-root";

class FileTreeTest : public ::testing::TestWithParam<FileTree::Resolver> {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("hlx_file_tree_" + std::to_string(::getpid()));
    fs::remove_all(base_);
    root_ = base_ / "root";
    fs::create_directories(root_ / "etc");
    fs::create_directories(root_ / "sys/devices/usb1/1-1");
    std::ofstream(base_ / "secret") << kCanary << "\n";
    std::ofstream(root_ / "etc/passwd") << "op:x:1000:1000::/home/op:/bin/sh\n";
    std::ofstream(root_ / "sys/devices/usb1/1-1/product") << "FT232R USB UART\n";
  }
  void TearDown() override { fs::remove_all(base_); }

  FileTree Tree() const { return FileTree(root_.string(), GetParam()); }
  void Link(const std::string& at, const std::string& target) const {
    fs::create_directories((root_ / at).parent_path());
    fs::create_symlink(target, root_ / at);
  }

  fs::path base_;
  fs::path root_;
};

// Each path read under the root, and what it must give: the file inside the root, or nothing.
TEST_P(FileTreeTest, PathsAndLinksResolveInsideTheRoot) {
  Link("abs", (base_ / "secret").string());                // an absolute link to a file outside
  Link("rel", "../secret");                                 // a relative one that climbs out
  Link("deep/rel", "../../../../../../../secret");
  Link("etc/shadow", "/etc/passwd");                        // absolute: the root's own /etc/passwd
  Link("sys/class/tty/ttyUSB0", "../../devices/usb1/1-1");  // as sysfs's own links are
  Link("loop", "loop");
  Link("out", base_.string());                              // a folder outside, and a walk through it
  struct Case {
    const char* path;
    std::optional<std::string> first;
  };
  const Case cases[] = {
      {"/etc/passwd", "op:x:1000:1000::/home/op:/bin/sh"},
      {"/../../../../etc/passwd", "op:x:1000:1000::/home/op:/bin/sh"},
      {"/abs", std::nullopt},
      {"/rel", std::nullopt},
      {"/deep/rel", std::nullopt},
      {"/etc/shadow", "op:x:1000:1000::/home/op:/bin/sh"},
      {"/sys/class/tty/ttyUSB0/product", "FT232R USB UART"},
      {"/sys/class/tty/ttyUSB0/../../../../etc/passwd", "op:x:1000:1000::/home/op:/bin/sh"},
      {"/loop", std::nullopt},
      {"/out/secret", std::nullopt},
      {"/out/root/etc/passwd", std::nullopt},
  };
  const FileTree tree = Tree();
  for (const Case& c : cases) {
    const std::optional<std::string> text = tree.Read(c.path);
    const std::optional<std::string> first = text ? std::optional(text->substr(0, text->find('\n'))) : std::nullopt;
    EXPECT_EQ(first, c.first) << c.path;
    if (text) {
      EXPECT_EQ(text->find(kCanary), std::string::npos) << c.path;
    }
  }
  EXPECT_EQ(tree.Canonical("/sys/class/tty/ttyUSB0"), "/sys/devices/usb1/1-1");
  EXPECT_EQ(tree.Canonical("/rel"), std::nullopt);  // leads to /secret of the root, which has none
  EXPECT_EQ(tree.Canonical("/etc/shadow"), "/etc/passwd");
  EXPECT_EQ(tree.ReadLink("/abs"), (base_ / "secret").string());
  EXPECT_TRUE(tree.Names("/out").empty());
  EXPECT_EQ(tree.ReadNoFollow("/etc/shadow"), std::nullopt);  // a link is no lock file
}

// A FIFO, a device node, a folder and a link to /dev/zero are not read; a 3 GiB sparse file gives 64 KiB.
TEST_P(FileTreeTest, OnlyRegularFilesAreReadAndNoMoreThan64KiB) {
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0644), 0);
  Link("zero", "/dev/zero");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod((root_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  {
    const int fd = ::open((root_ / "huge").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
    ::close(fd);
  }
  const FileTree tree = Tree();
  EXPECT_EQ(tree.Read("/fifo"), std::nullopt);
  EXPECT_EQ(tree.Read("/zero"), std::nullopt);
  EXPECT_EQ(tree.Read("/etc"), std::nullopt);
  if (root) {
    EXPECT_EQ(tree.Read("/null"), std::nullopt);
  }
  const std::optional<std::string> huge = tree.Read("/huge");
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->size(), platform::kMaxFileBytes);
  EXPECT_EQ(tree.FirstLine("/fifo"), "");
  ASSERT_TRUE(tree.Stat("/fifo"));
  EXPECT_TRUE(S_ISFIFO(tree.Stat("/fifo")->st_mode));
}

// A root that is no folder holds nothing at all.
TEST_P(FileTreeTest, AMissingRootHoldsNothing) {
  const FileTree tree((base_ / "nothing").string(), GetParam());
  EXPECT_EQ(tree.Read("/etc/passwd"), std::nullopt);
  EXPECT_FALSE(tree.Exists("/"));
  EXPECT_TRUE(tree.Names("/").empty());
}

INSTANTIATE_TEST_SUITE_P(Resolvers, FileTreeTest, ::testing::Values(FileTree::Resolver::kKernel, FileTree::Resolver::kWalk),
                         [](const ::testing::TestParamInfo<FileTree::Resolver>& resolver) {
                           return resolver.param == FileTree::Resolver::kKernel ? "Kernel" : "Walk";
                         });

// The machine's own files are read as named, with the same limits.
TEST(SystemFiles, ReadAsNamedWithTheSameLimits) {
  const FileTree& tree = platform::SystemFiles();
  EXPECT_FALSE(tree.Confined());
  EXPECT_EQ(tree.Read("/dev/zero"), std::nullopt);
  EXPECT_TRUE(tree.Read("/proc/self/status"));
}

}  // namespace
