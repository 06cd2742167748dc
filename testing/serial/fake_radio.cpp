/*
 * Plays the loader's side of a handshake, driven only by the device's write and line-setting
 * callbacks. A session runs from the wake-up through the change to 19200, the identification
 * request and the seed to keyed commands, and a packet that does not fit the current state gets no
 * answer. The same XOR with key_ unscrambles packets and scrambles replies, so the moment key_
 * changes decides how each reply goes out.
 */
#include "testing/serial/fake_radio.h"

#include <build_settings.h>

namespace fake_radio {

FakeRadio::FakeRadio(platform::FakeSerialDevice& device, Options options)
    : device_(device), options_(std::move(options)) {
  if (options_.accessCode == 0) options_.accessCode = hlx520::build::kBootAccessCode;
  // Both callbacks capture this and stay installed, so the radio must outlive every later Write or
  // Configure on the device.
  device_.SetPeer([this](platform::FakeSerialDevice& d, std::span<const std::uint8_t> w) { OnWrite(d, w); });
  device_.SetLineHook([this](platform::FakeSerialDevice&, const platform::LineSettings& s) { OnLine(s); });
}

// Sums id bytes 32 to 43 modulo 256 and XORs the seed: twelve bytes of 0x30 give 0x240, cut to
// 0x40, and seed 0x15 makes the key 0x55. Seed 0 gives key 0, which leaves the traffic plain.
std::uint8_t FakeRadio::KeyFor(const std::array<std::uint8_t, 48>& id, std::uint8_t seed) {
  if (seed == 0) return 0;
  std::uint8_t sum = 0;
  for (int i = 32; i <= 43; ++i) sum = static_cast<std::uint8_t>(sum + id[static_cast<std::size_t>(i)]);
  return static_cast<std::uint8_t>(sum ^ seed);
}

void FakeRadio::Reply(std::span<const std::uint8_t> bytes) {
  // Stray bytes go out as given, without the key.
  if (!options_.strayBeforeReply.empty()) device_.Inject(options_.strayBeforeReply);
  std::vector<std::uint8_t> wire(bytes.begin(), bytes.end());
  for (auto& b : wire) b ^= key_;
  device_.Inject(wire);
}

void FakeRadio::Restart() {
  state_ = State::kIdle;
  key_ = 0;
}

bool FakeRadio::IsWakeUp(std::span<const std::uint8_t> wire) const {
  const std::uint8_t expected[8] = {'F', 'L', 'A', 'S', 'H', 'V', static_cast<std::uint8_t>(options_.accessCode >> 8),
                                    static_cast<std::uint8_t>(options_.accessCode & 0xFF)};
  return wire.size() == 8 && std::equal(wire.begin(), wire.end(), expected);
}

void FakeRadio::OnLine(const platform::LineSettings& settings) {
  if (state_ == State::kAwaitLinkSpeed && settings.baud == 19200) {
    if (!options_.ackAfterSyn) {
      state_ = State::kIdle;
      return;
    }
    state_ = State::kSynced;
    Reply({0x06});
  }
}

void FakeRadio::OnWrite(platform::FakeSerialDevice& device, std::span<const std::uint8_t> wire) {
  // A wake-up is only heard at the loader's own speed, and only unscrambled.
  if (IsWakeUp(wire)) {
    // Recorded before the speed check, so Commands() also shows wake-ups that were not heard;
    // wakeUps_ counts only the heard ones.
    commands_.emplace_back(wire.begin(), wire.end());
    if (device.Settings().baud != options_.listenBaud) return;
    ++wakeUps_;
    key_ = 0;
    state_ = State::kAwaitLinkSpeed;
    Reply({0x16});
    return;
  }
  std::vector<std::uint8_t> packet(wire.begin(), wire.end());
  for (auto& b : packet) b ^= key_;
  commands_.push_back(packet);

  if (state_ == State::kSynced && packet.size() == 1 && packet[0] == 0x02) {
    state_ = State::kAwaitSeed;
    Reply(options_.id);
    return;
  }
  if (state_ == State::kAwaitSeed && packet.size() == 2 && packet[1] == 0x06) {
    seed_ = packet[0];
    // Acknowledged before the new key is set, so this ACK still travels plain.
    Reply({0x06});
    key_ = KeyFor(options_.id, seed_);
    state_ = State::kKeyed;
    return;
  }
  if (state_ != State::kKeyed) return;
  // The hook sees every keyed packet first and can override the built-in commands; returning false
  // lets them run.
  if (extension_ && extension_(*this, packet)) return;
  if (packet.size() != 1) return;
  switch (packet[0]) {
    case 0x50:
      if (options_.version) Reply(*options_.version);
      return;
    case 0x06:
      Reply({0x06});
      return;
    case 0x45:
      // Must precede Restart(), which clears the key this last ACK is scrambled with.
      Reply({0x06});
      Restart();
      return;
    default:
      return;
  }
}

}  // namespace fake_radio
