// The files hlx520-flash writes, in a private folder: an output that would replace a device node, follow a
// planted link, or destroy an input is refused before any port is opened; the report is written under a
// name nobody can plant; the batch's private copy of the image keeps its bytes whatever happens to the
// original; and the SHA-256 that names them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shop/files.h"
#include "shop/outputs.h"
#include "shop/sha256.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using test_support::ReadAll;

class OutputsTest : public ::testing::Test {
 protected:
  OutputsTest() {
    std::ofstream(dir_ / "fw.mot") << "S0030000FC\n";
    std::ofstream(dir_ / "victim") << "root's file\n";
    std::ofstream(dir_ / "old.json") << "{}\n";
    fs::create_directory(dir_ / "folder");
    ::mkfifo((dir_ / "fifo").c_str(), 0600);
    fs::create_symlink(dir_ / "victim", dir_ / "link.json");
    std::ofstream(dir_ / "port") << "";  // stands in for the port's device node
  }
  std::string P(const char* name) const { return (dir_ / name).string(); }

  test_support::TempDir temp_{"hlx_outputs"};
  const fs::path& dir_ = temp_.Path();
};

TEST_F(OutputsTest, OutputsThatAreNoFileOrAreAnInputAreRefused) {
  const std::vector<shop::NamedPath> inputs{{"--file", P("fw.mot")}, {"--port", P("port")}};
  struct Case {
    shop::NamedPath output;
    std::string problem;
  };
  const Case cases[] = {
      {{"--json", P("new.json"), true}, ""},
      {{"--json", P("old.json"), true}, ""},
      {{"--trace", P("trace.txt")}, ""},
      {{"--json", P("link.json"), true}, "--json " + P("link.json") + ": a symbolic link; give the file it leads to"},
      {{"--json", P("folder"), true}, "--json " + P("folder") + ": not a regular file"},
      {{"--json", P("fifo"), true}, "--json " + P("fifo") + ": not a regular file"},
      // Only looked at, never written: the check is what keeps the real node safe.
      {{"--json", "/dev/null", true}, "--json /dev/null: not a regular file"},
      {{"--trace", "/dev/full"}, "--trace /dev/full: not a regular file"},
      {{"--trace", P("fifo")}, "--trace " + P("fifo") + ": not a regular file"},
      {{"--json", P("fw.mot"), true}, "--json " + P("fw.mot") + " is the same file as --file " + P("fw.mot")},
      {{"--trace", P("fw.mot")}, "--trace " + P("fw.mot") + " is the same file as --file " + P("fw.mot")},
      {{"--trace", P("port")}, "--trace " + P("port") + " is the same file as --port " + P("port")},
      {{"--json", P("nowhere/r.json"), true}, "--json: cannot write in " + P("nowhere")},
  };
  for (const Case& c : cases) EXPECT_EQ(shop::OutputsProblem({c.output}, inputs), c.problem) << c.output.path;
  EXPECT_EQ(shop::OutputsProblem({{"--trace", P("old.json")}, {"--json", P("old.json"), true}}, inputs),
            "--json " + P("old.json") + " is the same file as --trace " + P("old.json"));
  EXPECT_EQ(ReadAll(dir_ / "fw.mot"), "S0030000FC\n") << "the firmware is untouched";
}

TEST_F(OutputsTest, ReportIsNeverWrittenThroughAPlantedNameOrOverANode) {
  // Another user plants the names a predictable scratch file would take.
  for (const std::string& suffix : {".tmp-" + std::to_string(::getpid()), std::string(".tmp")}) {
    fs::create_symlink(dir_ / "victim", P("r.json") + suffix);
  }
  std::string error;
  ASSERT_TRUE(shop::WriteFileAtomically(P("r.json"), "{\"ok\": 1}\n", error)) << error;
  EXPECT_EQ(ReadAll(dir_ / "r.json"), "{\"ok\": 1}\n");
  EXPECT_EQ(ReadAll(dir_ / "victim"), "root's file\n") << "the planted link was not followed";

  for (const char* node : {"fifo", "folder", "link.json"}) {
    EXPECT_FALSE(shop::WriteFileAtomically(P(node), "{}\n", error)) << node;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
  EXPECT_EQ(fs::status(dir_ / "fifo").type(), fs::file_type::fifo) << "the node is still what it was";
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_EQ(ReadAll(dir_ / "victim"), "root's file\n");
  std::size_t left = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) left += entry.path().string().find(".tmp-") != std::string::npos;
  EXPECT_EQ(left, 1u) << "no scratch file of ours is left, only the planted one";
}

TEST_F(OutputsTest, PrivateCopyKeepsTheBytesReadOnceWhateverHappensToTheOriginal) {
  const fs::path tmp = dir_ / "tmp";
  fs::create_directory(tmp);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  {
    std::string error;
    shop::PrivateCopy copy;
    ASSERT_TRUE(copy.Make(P("fw.mot"), 1 << 20, error)) << error;
    EXPECT_EQ(copy.Bytes(), "S0030000FC\n");
    EXPECT_TRUE(fs::is_empty(tmp)) << "the copy keeps no name that a killed run would leave behind";
    // Replaced between two attempts, as an editor saving the file would, and then written in place.
    std::ofstream(P("fw.new")) << "S0030000FD\n";
    fs::rename(P("fw.new"), P("fw.mot"));
    EXPECT_EQ(ReadAll(copy.Path()), "S0030000FC\n");
    std::ofstream(P("fw.mot")) << "S0030000FE\n";
    EXPECT_EQ(ReadAll(copy.Path()), "S0030000FC\n");
    // A child given the path, as a batch's write process is given --file, reads the same bytes.
    const std::string read = (dir_ / "read-by-child").string();
    ASSERT_EQ(std::system(("cat " + copy.Path() + " >" + read).c_str()), 0) << copy.Path();
    EXPECT_EQ(ReadAll(read), "S0030000FC\n");
  }
  // A run killed outright leaves nothing behind either.
  const pid_t child = ::fork();
  if (child == 0) {
    std::string error;
    shop::PrivateCopy copy;
    if (copy.Make(P("fw.mot"), 1 << 20, error)) ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the copy was made";
  EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
  ::unsetenv("TMPDIR");
}

TEST_F(OutputsTest, PrivateCopyIsOnlyOfARegularFileOfBoundedSize) {
  std::string error;
  for (const char* name : {"fifo", "folder"}) {
    shop::PrivateCopy copy;
    EXPECT_FALSE(copy.Make(P(name), 1 << 20, error)) << name;
    EXPECT_EQ(error, "not a regular file") << name;
  }
  shop::PrivateCopy big;
  EXPECT_FALSE(big.Make(P("fw.mot"), 4, error));
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(shop::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(shop::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(shop::Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(shop::Sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
