// An updater that carries no valid image of its own can still write a designer's file with --file, as the
// Special Settings dialog allows; a bad file is still refused with the invalid-image status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "tests/sim/served_sim.h"

namespace {

class WriteOwnFileTest : public radio_sim::ServedSimTest {
 protected:
  int RunWrite(const std::string& file) {
    CLI::App app;
    int status = -1;
    cli::RegisterWrite(app, status);
    const std::string port = line.SlavePath();
    const char* argv[] = {"hlx520-flash", "write", "--port", port.c_str(), "--yes", "--file", file.c_str()};
    app.parse(static_cast<int>(std::size(argv)), argv);
    return status;
  }
};

TEST_F(WriteOwnFileTest, OwnFileIsWrittenWithoutAnEmbeddedImage) {
  Serve();
  ::testing::internal::CaptureStderr();
  const int status = RunWrite(HLX520_SAMPLE_SREC);
  const std::string boxes = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, cli::kExitOk) << boxes;
  EXPECT_NE(boxes.find("Writing completed."), std::string::npos) << boxes;
  EXPECT_TRUE(Logged("check 0x008000 0x01FFFF"));
}

TEST_F(WriteOwnFileTest, BadOwnFileIsAnInvalidImage) {
  Serve();
  ::testing::internal::CaptureStderr();
  const int status = RunWrite("/nonexistent/firmware.mot");
  const std::string boxes = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, cli::kExitInvalidImage) << boxes;
  EXPECT_FALSE(Logged("erase"));
  // A file that is not there at all is said to be so first, in the system's words, and once.
  const std::string cause = "hlx520-flash: cannot read /nonexistent/firmware.mot: No such file or directory\n";
  EXPECT_EQ(boxes.rfind(cause, 0), 0u) << boxes;
  EXPECT_EQ(boxes.find(cause, 1), std::string::npos) << boxes;
}

TEST_F(WriteOwnFileTest, ARefusedFileNamesItsLineAndReasonAfterTheBox) {
  Serve();
  const std::string file = ::testing::TempDir() + "hlx520-bad-checksum.mot";
  {
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("S0030000FC\nS2080040000102030400\nS804000000FB\n", out);
    std::fclose(out);
  }
  ::testing::internal::CaptureStderr();
  const int status = RunWrite(file);
  const std::string boxes = ::testing::internal::GetCapturedStderr();
  std::remove(file.c_str());
  EXPECT_EQ(status, cli::kExitInvalidImage) << boxes;
  EXPECT_FALSE(Logged("erase"));
  const std::size_t box = boxes.find("The firmware file selected is not valid for this model.");
  const std::size_t cause = boxes.find("hlx520-flash: " + file + ":2: checksum 0x00 does not match the record's bytes (0xAD)");
  EXPECT_NE(box, std::string::npos) << boxes;
  EXPECT_LT(box, cause) << boxes;
}

}  // namespace
