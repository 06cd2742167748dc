#pragma once
// Noise on the simulated serial line: each byte that crosses it in a chosen direction is, with a set chance,
// hit by one of the chosen kinds of error. Each direction draws from its own seeded generator, so a run with
// the same seed and the same bytes is hit in the same places.
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace radio_sim {

// Kinds of error, as bits of NoiseConfig::kinds.
enum NoiseKind : unsigned {
  kNoiseFlip = 1,  // one bit of the byte inverted
  kNoiseByte = 2,  // the byte replaced by another value
  kNoiseDrop = 4,  // the byte lost
  kNoiseDup = 8,   // the byte arrives twice
};
inline constexpr unsigned kAllNoiseKinds = kNoiseFlip | kNoiseByte | kNoiseDrop | kNoiseDup;

enum class LineDirection { kUp, kDown };  // up: from the updater to the radio

struct NoiseConfig {
  double rate = 0;  // chance per byte; 0 = a clean line
  unsigned kinds = kAllNoiseKinds;
  bool up = true;
  bool down = true;
  std::uint64_t seed = 1;
};

// "flip,byte,drop,dup" (any of them, in any order) into kind bits; false for an unknown or empty list.
bool ParseNoiseKinds(std::string_view text, unsigned& kinds);
// "up", "down" or "both"; false for anything else.
bool ParseNoiseDirection(std::string_view text, NoiseConfig& config);

class LineNoise {
 public:
  explicit LineNoise(const NoiseConfig& config);

  // The bytes as they arrive at the far end of the line.
  std::vector<std::uint8_t> Carry(std::span<const std::uint8_t> bytes, LineDirection direction);
  // One line per error made since the last call.
  std::vector<std::string> TakeLog();
  // Errors made so far in one direction.
  std::uint64_t Errors(LineDirection direction) const;

 private:
  struct Lane {
    std::mt19937_64 random;
    bool on = false;
    std::uint64_t untilNext = 0;  // clean bytes before the next error
    std::uint64_t offset = 0;     // bytes that have entered this direction
    std::uint64_t errors = 0;
  };

  void DrawGap(Lane& lane);
  unsigned DrawKind(Lane& lane);

  NoiseConfig m_config;
  std::vector<unsigned> m_kinds;  // the enabled kinds, to draw from
  Lane m_up;
  Lane m_down;
  std::vector<std::string> m_log;
};

}  // namespace radio_sim
