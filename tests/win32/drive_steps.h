// The steps of a window drive: each waits for its condition, then acts, run one at a time whenever the
// modal loop is idle (Win32TestHooks::Idle). A step that waits in vain for two minutes fails the drive.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace drive {

class Steps {
 public:
  Steps& When(std::function<bool()> condition, std::string what, std::function<void()> action) {
    steps_.push_back({std::move(condition), std::move(what), std::move(action)});
    return *this;
  }
  bool Finished() const { return steps_.empty(); }

  // Called from the hooks' Idle; an action that waits in a loop of its own (a box) is not entered again.
  void Idle() {
    if (busy_ || steps_.empty()) return;
    busy_ = true;
    if (stepStarted_ == Clock::time_point{}) stepStarted_ = Clock::now();
    Step& s = steps_.front();
    if (s.condition()) {
      auto action = std::move(s.action);
      steps_.erase(steps_.begin());
      stepStarted_ = {};
      action();
    } else if (Clock::now() - stepStarted_ > std::chrono::seconds(120)) {
      std::printf("FAIL: waited in vain for %s\nFAILED\n", s.what.c_str());
      std::fflush(stdout);
      std::_Exit(1);
    }
    busy_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Step {
    std::function<bool()> condition;
    std::string what;
    std::function<void()> action;
  };
  std::vector<Step> steps_;
  bool busy_ = false;
  Clock::time_point stepStarted_{};
};

}  // namespace drive
