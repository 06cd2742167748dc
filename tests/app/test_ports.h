// The serial lines a test of the main dialog pins to COM numbers, one implementation per system: fresh
// pseudo-terminals on POSIX; under Wine, COM ports that scripts/test-windows.sh maps to pseudo-terminals.
#pragma once
#include <memory>
#include <string>

namespace app_test {

// Sets HLX520_COM<n> to path, the way an operator pins a number; an empty path removes the variable.
void SetEnvironmentPin(int n, const std::string& path);

class TestPorts {
 public:
  TestPorts();
  ~TestPorts();
  TestPorts(const TestPorts&) = delete;
  TestPorts& operator=(const TestPorts&) = delete;

  // Whether `count` more lines can be taken; a system that gives the test none can only skip the case.
  bool CanTake(int count) const;
  // A line of the test's own, open for the code under test, by the path the updater opens it by.
  std::string Take();

 private:
  struct Lines;
  std::unique_ptr<Lines> lines_;
};

}  // namespace app_test
