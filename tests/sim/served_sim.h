// A simulator served on its own thread over a real pseudo-terminal, with its command log kept for the test.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/radio_sim/sim_config.h"
#include "tools/radio_sim/sim_engine.h"
#include "tools/radio_sim/sim_line.h"
#include "tools/radio_sim/sim_server.h"

namespace radio_sim {

class ServedSimTest : public ::testing::Test {
 protected:
  // Opens the terminal and starts serving; the updater's end is the test's to open.
  void Serve() {
    std::string error;
    ASSERT_TRUE(line.Open(config.listenSpeed, error)) << error;
    engine = std::make_unique<SimEngine>(config, flash);
    options.log = [this](const std::string& text) {
      std::lock_guard<std::mutex> lock(logMutex);
      log.push_back(text);
    };
    served = std::async(std::launch::async, [this] { return radio_sim::Serve(line, *engine, options, stop); });
  }

  void TearDown() override {
    stop = true;
    if (served.valid()) served.wait();
  }

  bool Logged(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex);
    for (const auto& l : log) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }

  SimConfig config = DefaultConfig();
  SimFlash flash;
  PtyLine line;
  std::unique_ptr<SimEngine> engine;
  ServeOptions options;
  std::atomic<bool> stop{false};
  std::future<ServeEnd> served;
  std::mutex logMutex;
  std::vector<std::string> log;
};

}  // namespace radio_sim
