// The batch's children started from the paths given to them: without a process table the program is run
// from where it was started, and a child that cannot start says why on its output.
#include "shop/batch/children.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Ran {
  std::string output;
  shop::batch::ProcessEnd end;
};

// Starts one child with the arguments and collects everything until it has ended.
Ran RunOne(shop::batch::Children& children, const std::vector<std::string>& args) {
  Ran ran;
  std::string error;
  EXPECT_TRUE(children.Start(0, [&](int) { return args; }, error)) << error;
  bool ended = false;
  while (!ended) {
    std::vector<shop::batch::ChildEvent> events;
    if (!children.Wait(std::chrono::milliseconds(1000), -1, events)) break;
    for (const shop::batch::ChildEvent& e : events) {
      if (e.kind == shop::batch::ChildEvent::Kind::kOutput) ran.output += e.data;
      if (e.kind == shop::batch::ChildEvent::Kind::kEnded) {
        ran.end = e.end;
        ended = true;
      }
    }
  }
  return ran;
}

class ChildrenTest : public ::testing::Test {
 protected:
  test_support::TempDir temp_{"hlx_children"};
  const fs::path& dir_ = temp_.Path();
};

TEST_F(ChildrenTest, WithoutAProcessTableTheProgramRunsFromWhereItWasStarted) {
  shop::batch::Children children({(dir_ / "proc/self/exe").string(), HLX520_FLASH});
  const Ran ran = RunOne(children, {"--version"});
  EXPECT_EQ(ran.end.exitStatus, 0) << ran.output;
  EXPECT_NE(ran.output.find("hlx520-flash"), std::string::npos) << ran.output;
}

TEST_F(ChildrenTest, AChildThatCannotStartSaysWhy) {
  const fs::path missing = dir_ / "proc/self/exe";
  shop::batch::Children none({missing.string()});
  std::string error;
  EXPECT_FALSE(none.Start(0, [](int) { return std::vector<std::string>{}; }, error));
  EXPECT_NE(error.find(missing.string() + ": No such file or directory"), std::string::npos) << error;

  // Runnable by its mode, but no program: the exec itself fails in the child.
  const fs::path broken = dir_ / "hlx520-flash";
  std::ofstream(broken) << "\x7f" "ELF broken";
  fs::permissions(broken, fs::perms::owner_all);
  shop::batch::Children children({broken.string()});
  const Ran ran = RunOne(children, {"--version"});
  EXPECT_EQ(ran.end.exitStatus, shop::batch::kStartFailed);
  EXPECT_EQ(ran.output, "hlx520-flash: cannot start the write process: " + broken.string() + ": Exec format error\n");
}

}  // namespace
