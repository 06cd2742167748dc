// The simulated boot loader wired to the fake serial device: what the updater writes goes to the loader
// at the line's current speed, and the loader's answers come back as received bytes. Its flash and its
// command log are what the tests look at.
#pragma once
#include <string>
#include <vector>

#include "testing/serial/fake_serial_device.h"
#include "tools/radio_sim/sim_engine.h"

class SimRadio {
 public:
  SimRadio(platform::FakeSerialDevice& device, radio_sim::SimConfig config);

  radio_sim::SimFlash& Flash() { return flash_; }
  // A radio that is not there: nothing is heard, nothing answered.
  void SetConnected(bool connected) { connected_ = connected; }
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  // The loader's own state: where it is in the protocol and the key it scrambles with.
  const radio_sim::SimEngine& Engine() const { return engine_; }
  // Log lines that contain `text`.
  int Count(const std::string& text) const;
  // The commands in the order they were handled ("wake", "erase", "record", ...), noise lines left out.
  std::vector<std::string> Commands() const;
  std::string LogText() const;

 private:
  // Hands what the loader sent to the device and keeps its log lines.
  void Deliver(platform::FakeSerialDevice& device);

  radio_sim::SimFlash flash_;
  radio_sim::SimEngine engine_;
  bool connected_ = true;
  std::vector<std::string> log_;
};
