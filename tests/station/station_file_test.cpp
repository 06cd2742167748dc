// The station file read back as it was written, and a file it cannot take whole refused with its line.
#include "station/station_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

using station::ParseSetup;
using station::StationSetup;

// The "sub" folder is not made here, so SaveSetup has to create it before it can write. One slot
// has a nickname, the other an empty one.
TEST(StationFileTest, ASetupReadsBackAsItWasSaved) {
  test_support::TempDir dir("station_file");
  StationSetup s;
  s.name = "bench-1";
  s.log = "/srv/shop/hlx520";
  s.locked = true;
  s.slots = {{"usb-path:1-2", "left"}, {"/dev/ttyUSB1", ""}};
  const std::string path = (dir.Path() / "sub" / "station.ini").string();
  std::string error;
  ASSERT_TRUE(station::SaveSetup(path, s, error)) << error;
  StationSetup back;
  ASSERT_TRUE(station::LoadSetup(path, back, error)) << error;
  EXPECT_EQ(back, s);
}

// A missing file is success, not an error. The name set beforehand shows that LoadSetup puts the
// caller's setup back to its defaults instead of leaving old values in it.
TEST(StationFileTest, AFileThatIsNotThereIsAnEmptySetup) {
  StationSetup s;
  s.name = "left over";
  std::string error;
  ASSERT_TRUE(station::LoadSetup("/nonexistent/station.ini", s, error));
  EXPECT_EQ(s, StationSetup{});
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The error is compared whole, so a change of wording has to be made here too.
struct Refused {
  const char* name;
  const char* text;
  const char* error;
};

class StationFileRefusalTest : public ::testing::TestWithParam<Refused> {};

TEST_P(StationFileRefusalTest, SaysWhichLine) {
  std::string error;
  EXPECT_FALSE(ParseSetup(GetParam().text, error));
  EXPECT_EQ(error, GetParam().error);
}

// Lines count from 1, section headers included: colour stands on the third line of its text. A
// slot without a port is reported without a line number.
INSTANTIATE_TEST_SUITE_P(
    Texts, StationFileRefusalTest,
    ::testing::Values(Refused{"unknown_key", "[station]\nname=a\ncolour=red\n", "line 3: unknown key colour"},
                      Refused{"locked_word", "[station]\nlocked=yes\n", "line 2: locked is 0 or 1, not yes"},
                      Refused{"no_section", "name=a\n", "line 1: unknown key name before any section"},
                      Refused{"no_pair", "[slot]\nport\n", "line 2: \"port\" is no key=value"},
                      Refused{"slot_without_port", "[slot]\nnickname=left\n", "a [slot] without its port="},
                      Refused{"unknown_section", "[bench]\n", "line 1: unknown section [bench]"}),
    [](const ::testing::TestParamInfo<Refused>& p) { return std::string(p.param.name); });

// Spaces around key and value are dropped, and so is the carriage return of a Windows line ending.
TEST(StationFileTest, CommentsBlankLinesAndSpacesAreTaken) {
  std::string error;
  const auto s = ParseSetup("# bench\n\n[station]\n name = bench-2 \r\n[slot]\nport= 3\n", error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->name, "bench-2");
  ASSERT_EQ(s->slots.size(), 1u);
  EXPECT_EQ(s->slots[0].port, "3");
}

// XDG_CONFIG_HOME set for one test; Windows has _putenv_s, where an empty value removes the variable.
void SetConfigHome(const char* value) {
#ifdef _WIN32
  ::_putenv_s("XDG_CONFIG_HOME", value ? value : "");
#else
  if (value) {
    ::setenv("XDG_CONFIG_HOME", value, 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
#endif
}

// Compared as paths, so that either separator matches on Windows. The variable is removed at the
// end so that later tests in the process do not see this folder.
TEST(StationFileTest, TheUsersConfigurationFolderHoldsIt) {
  SetConfigHome("/tmp/cfg");
  EXPECT_EQ(std::filesystem::path(station::DefaultStationFile()), std::filesystem::path("/tmp/cfg/hlx520/station.ini"));
  SetConfigHome(nullptr);
}

}  // namespace
