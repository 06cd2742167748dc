// An updater that carries no valid image of its own can still write a designer's file with --file, as the
// Special Settings dialog allows; a bad file is still refused with the invalid-image status.
#include <gtest/gtest.h>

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
}

}  // namespace
