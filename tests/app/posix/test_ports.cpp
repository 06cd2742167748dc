// Pseudo-terminals as the test's serial lines: the test holds each master for the length of the case.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "testing/platform/pty.h"
#include "tests/app/test_ports.h"

namespace app_test {

struct TestPorts::Lines {
  std::vector<std::unique_ptr<test_pty::Pty>> ptys;
};

void SetEnvironmentPin(int n, const std::string& path) {
  const std::string name = "HLX520_COM" + std::to_string(n);
  if (path.empty()) ::unsetenv(name.c_str());
  else ::setenv(name.c_str(), path.c_str(), 1);
}

TestPorts::TestPorts() : lines_(std::make_unique<Lines>()) {}
TestPorts::~TestPorts() = default;

bool TestPorts::CanTake(int /*count*/) const { return true; }

std::string TestPorts::Take() {
  const auto& pty = lines_->ptys.emplace_back(std::make_unique<test_pty::Pty>());
  EXPECT_TRUE(pty->Ok());
  return pty->Path();
}

}  // namespace app_test
