#pragma once
// Drives a SimEngine as the updater would: wake-up at the listening speed, commands at 19200 under the
// current link key, replies unscrambled.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "tools/radio_sim/sim_config.h"
#include "tools/radio_sim/sim_engine.h"
#include "tools/radio_sim/sim_flash.h"

namespace radio_sim {

using Bytes = std::vector<std::uint8_t>;

class EngineTest : public ::testing::Test {
 protected:
  SimEngine& Engine() {
    if (!m_engine) m_engine = std::make_unique<SimEngine>(config, flash);
    return *m_engine;
  }
  // The next Engine() call builds a fresh loader from the config as it then stands.
  void ResetEngine() { m_engine.reset(); }

  Bytes WakeUp() const {
    return {'F', 'L', 'A', 'S', 'H', 'V', static_cast<std::uint8_t>(config.accessCode >> 8),
            static_cast<std::uint8_t>(config.accessCode & 0xFF)};
  }

  // Raw bytes at a speed, and the raw bytes the loader answers.
  Bytes Raw(const Bytes& in, unsigned baud) {
    Engine().Receive(in, baud);
    return Engine().TakeOutput();
  }

  void Connect() {
    key = 0;
    ASSERT_EQ(Raw(WakeUp(), config.listenSpeed), Bytes{kSyn});
    Engine().LineSpeed(kSessionSpeed);
    ASSERT_EQ(Engine().TakeOutput(), Bytes{kAck});
  }

  // The identification exchange; key becomes what the updater derives on its side.
  void Identify(std::uint8_t seed) {
    ASSERT_EQ(Cmd({0x02}).size(), 48u);
    ASSERT_EQ(Cmd({seed, kAck}), Bytes{kAck});
    const unsigned sum = std::accumulate(config.identity.begin() + 32, config.identity.begin() + 44, 0u);
    key = seed == 0 ? 0 : static_cast<std::uint8_t>((sum & 0xFF) ^ seed);
  }

  // One command under the current key; the reply unscrambled with the same key.
  Bytes Cmd(Bytes plain) {
    for (auto& b : plain) b = static_cast<std::uint8_t>(b ^ key);
    Bytes out = Raw(plain, kSessionSpeed);
    for (auto& b : out) b = static_cast<std::uint8_t>(b ^ key);
    return out;
  }

  static Bytes RecordPacket(std::uint32_t address, const Bytes& data) {
    Bytes p = {'X', static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
               static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(data.size())};
    p.insert(p.end(), data.begin(), data.end());
    p.push_back(static_cast<std::uint8_t>(std::accumulate(data.begin(), data.end(), 0u)));
    return p;
  }

  static Bytes CheckPacket(std::uint32_t start, std::uint32_t end, std::uint16_t sum) {
    return {0xF3,
            static_cast<std::uint8_t>(start >> 16), static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start),
            static_cast<std::uint8_t>(end >> 16), static_cast<std::uint8_t>(end >> 8), static_cast<std::uint8_t>(end),
            static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)};
  }

  static Bytes ErasePacket(std::uint32_t block) {
    return {'R', static_cast<std::uint8_t>(block >> 16), static_cast<std::uint8_t>(block >> 8)};
  }

  SimConfig config = DefaultConfig();
  SimFlash flash;
  std::uint8_t key = 0;

 private:
  std::unique_ptr<SimEngine> m_engine;
};

}  // namespace radio_sim
