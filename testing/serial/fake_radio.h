// A scripted boot loader for the fake serial device: answers the wake-up at its own speed, the ACK after
// the switch to 19200, identification with the seed, version, ACK exchanges and end, scrambling with the
// key it derives itself. Packets it does not know go to an extension hook (the Write-command tests add
// erase, record and area-check answers there). Everything it was sent is kept, unscrambled, in Commands().
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "testing/serial/fake_serial_device.h"

namespace fake_radio {

struct Options {
  std::uint32_t listenBaud = 9600;  // the speed it answers the wake-up on
  bool ackAfterSyn = true;          // false: SYN, then silence at 19200
  std::uint16_t accessCode = 0;     // 0 = the build's code
  std::array<std::uint8_t, 48> id{};
  std::optional<std::array<std::uint8_t, 16>> version = std::array<std::uint8_t, 16>{};
  std::vector<std::uint8_t> strayBeforeReply;  // injected ahead of every reply
};

class FakeRadio {
 public:
  enum class State { kIdle, kAwaitLinkSpeed, kSynced, kAwaitSeed, kKeyed };
  using Extension = std::function<bool(FakeRadio& radio, std::span<const std::uint8_t> packet)>;

  FakeRadio(platform::FakeSerialDevice& device, Options options);

  // Answers with the bytes scrambled by the radio's current key.
  void Reply(std::span<const std::uint8_t> bytes);
  void Reply(std::initializer_list<std::uint8_t> bytes) { Reply(std::span<const std::uint8_t>(bytes.begin(), bytes.size())); }

  void SetExtension(Extension extension) { extension_ = std::move(extension); }
  // Goes back to waiting for a wake-up with key 0, as the loader does after it restarts.
  void Restart();

  State GetState() const { return state_; }
  std::uint8_t Key() const { return key_; }
  std::uint8_t SeedReceived() const { return seed_; }
  int WakeUps() const { return wakeUps_; }
  const std::vector<std::vector<std::uint8_t>>& Commands() const { return commands_; }
  Options& Opts() { return options_; }

  // The key a loader derives from its identification block and the seed it received.
  static std::uint8_t KeyFor(const std::array<std::uint8_t, 48>& id, std::uint8_t seed);

 private:
  void OnWrite(platform::FakeSerialDevice& device, std::span<const std::uint8_t> wire);
  void OnLine(const platform::LineSettings& settings);
  bool IsWakeUp(std::span<const std::uint8_t> wire) const;

  platform::FakeSerialDevice& device_;
  Options options_;
  State state_ = State::kIdle;
  std::uint8_t key_ = 0;
  std::uint8_t seed_ = 0;
  int wakeUps_ = 0;
  std::vector<std::vector<std::uint8_t>> commands_;
  Extension extension_;
};

}  // namespace fake_radio
