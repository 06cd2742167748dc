// Wine COM ports as the test's serial lines: scripts/test-windows.sh maps them to pseudo-terminals and names
// them in HLX520_TEST_COM_PORTS ("COM5 COM6 COM7"); each case takes them in that order.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <sstream>
#include <vector>

#include "platform/windows_answers.h"
#include "tests/app/test_ports.h"

namespace app_test {

struct TestPorts::Lines {
  std::vector<std::string> paths;
  std::size_t taken = 0;
};

void SetEnvironmentPin(int n, const std::string& path) {
  // An empty value removes the variable.
  (void)::_putenv_s(("HLX520_COM" + std::to_string(n)).c_str(), path.c_str());
}

TestPorts::TestPorts() : lines_(std::make_unique<Lines>()) {
  const char* names = std::getenv("HLX520_TEST_COM_PORTS");
  std::istringstream words(names != nullptr ? names : "");
  for (std::string word; words >> word;) {
    if (const int number = platform::windows::ComNumberOf(word); number != 0) {
      lines_->paths.push_back(platform::windows::ComPath(number));
    }
  }
}
TestPorts::~TestPorts() = default;

bool TestPorts::CanTake(int count) const {
  return count >= 0 && lines_->taken + static_cast<std::size_t>(count) <= lines_->paths.size();
}

std::string TestPorts::Take() {
  if (!CanTake(1)) {
    ADD_FAILURE() << "no COM port of the test's own is left; the case should have asked CanTake first";
    return {};
  }
  return lines_->paths[lines_->taken++];
}

}  // namespace app_test
