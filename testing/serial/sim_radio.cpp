/*
 * Connects a simulated loader engine to the fake device's callbacks. Each write or speed change is
 * passed to the engine, and Deliver then moves its output into the device's input queue and its
 * log lines into log_. While disconnected, the engine is told nothing.
 */
#include "testing/serial/sim_radio.h"

#include <algorithm>

SimRadio::SimRadio(platform::FakeSerialDevice& device, radio_sim::SimConfig config) : engine_(config, flash_) {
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

int SimRadio::Count(const std::string& text) const {
  return static_cast<int>(std::count_if(log_.begin(), log_.end(),
                                        [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

std::vector<std::string> SimRadio::Commands() const {
  std::vector<std::string> names;
  for (const std::string& line : log_) {
    if (line.starts_with("- ")) continue;
    // Takes the second word of the line: "7 erase 3" gives "erase". If no space follows that word,
    // substr runs to the end of the line.
    const auto start = line.find(' ') + 1;
    names.push_back(line.substr(start, line.find(' ', start) - start));
  }
  return names;
}

std::string SimRadio::LogText() const {
  std::string text;
  for (const std::string& line : log_) text += line + "\n";
  return text;
}

void SimRadio::Deliver(platform::FakeSerialDevice& device) {
  // TakeOutput comes before Inject, so the answer is queued before the triggering Write or
  // Configure returns.
  const auto out = engine_.TakeOutput();
  if (!out.empty()) device.Inject(out);
  for (std::string& line : engine_.TakeLog()) log_.push_back(std::move(line));
}
