// The simulated boot loader wired to the fake serial device: what the updater writes goes to the loader
// at the line's current speed, and the loader's answers come back as received bytes. Its flash and its
// command log are what the tests look at.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "testing/serial/fake_serial_device.h"
#include "tools/radio_sim/sim_engine.h"

class SimRadio {
 public:
  SimRadio(platform::FakeSerialDevice& device, radio_sim::SimConfig config) : engine_(config, flash_) {
    device.SetPeer([this](platform::FakeSerialDevice& d, std::span<const std::uint8_t> written) {
      if (!connected_) return;
      engine_.Receive(written, d.Settings().baud);
      Deliver(d);
    });
    device.SetLineHook([this](platform::FakeSerialDevice& d, const platform::LineSettings& settings) {
      if (!connected_) return;
      engine_.LineSpeed(settings.baud);
      Deliver(d);
    });
  }

  radio_sim::SimFlash& Flash() { return flash_; }
  // A radio that is not there: nothing is heard, nothing answered.
  void SetConnected(bool connected) { connected_ = connected; }
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  // Log lines that contain `text`.
  int Count(const std::string& text) const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(),
                                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }
  // The commands in the order they were handled ("wake", "erase", "record", ...), noise lines left out.
  std::vector<std::string> Commands() const {
    std::vector<std::string> names;
    for (const std::string& line : log_) {
      if (line.starts_with("- ")) continue;
      const auto start = line.find(' ') + 1;
      names.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return names;
  }
  std::string LogText() const {
    std::string text;
    for (const std::string& line : log_) text += line + "\n";
    return text;
  }

 private:
  void Deliver(platform::FakeSerialDevice& device) {
    const auto out = engine_.TakeOutput();
    if (!out.empty()) device.Inject(out);
    for (std::string& line : engine_.TakeLog()) log_.push_back(std::move(line));
  }

  radio_sim::SimFlash flash_;
  radio_sim::SimEngine engine_;
  bool connected_ = true;
  std::vector<std::string> log_;
};
