// hlx520-flash's commands run inside the test process, as main() runs them, with what they print captured.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/commands.h"

namespace test_cli {

// Runs `hlx520-flash <argv>` with every subcommand registered; its exit status, standard output and error.
inline int RunInProcess(std::vector<const char*> argv, std::string& out, std::string& err) {
  CLI::App app;
  int status = -1;
  cli::RegisterCommands(app, status);
  argv.insert(argv.begin(), "hlx520-flash");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  app.parse(static_cast<int>(argv.size()), argv.data());
  out = ::testing::internal::GetCapturedStdout();
  err = ::testing::internal::GetCapturedStderr();
  return status;
}

}  // namespace test_cli
