/*
 * Parses the noise options and damages bytes on their way across the line. Each direction has a
 * lane with its own generator, byte counter and countdown to the next error; Carry runs the
 * countdown, and when it reaches zero damages that byte, logs the error and draws a new gap. The
 * log is shared by both directions until TakeLog empties it.
 */
#include "tools/radio_sim/sim_noise.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace radio_sim {
namespace {

struct KindName {
  NoiseKind kind;
  std::string_view name;
};
constexpr KindName kKindNames[] = {
    {kNoiseFlip, "flip"}, {kNoiseByte, "byte"}, {kNoiseDrop, "drop"}, {kNoiseDup, "dup"}};

std::string Hex2(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

// Takes one word per turn up to the next comma, so "flip,drop" collects 1 and then 5. An empty
// word matches no name, which also rejects a trailing comma. The caller's kinds are written only
// once the whole list has been accepted.
bool ParseNoiseKinds(std::string_view text, unsigned& kinds) {
  unsigned parsed = 0;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    const auto* known = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                     [word](const KindName& k) { return k.name == word; });
    if (known == std::end(kKindNames)) return false;
    parsed |= known->kind;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  kinds = parsed;
  return true;
}

bool ParseNoiseDirection(std::string_view text, NoiseConfig& config) {
  if (text != "up" && text != "down" && text != "both") return false;
  // Each direction is on unless the other one was named, so "both" turns on the two of them.
  config.up = text != "down";
  config.down = text != "up";
  return true;
}

LineNoise::LineNoise(const NoiseConfig& config) : m_config(config) {
  for (const KindName& k : kKindNames) {
    if ((config.kinds & k.kind) != 0) m_kinds.push_back(k.kind);
  }
  const bool noisy = config.rate > 0 && !m_kinds.empty();
  m_up.random.seed(config.seed);
  // The second seed differs from the first by a fixed pattern, so one configured seed gives the
  // two directions different sequences that can still be repeated.
  m_down.random.seed(config.seed ^ 0x9E3779B97F4A7C15ull);
  m_up.on = noisy && config.up;
  m_down.on = noisy && config.down;
  if (m_up.on) DrawGap(m_up);
  if (m_down.on) DrawGap(m_down);
}

void LineNoise::DrawGap(Lane& lane) {
  // A geometric distribution needs a chance below 1, so certainty is handled here: with no gap,
  // every byte is hit.
  if (m_config.rate >= 1) {
    lane.untilNext = 0;
    return;
  }
  // The clean run before the next error of a byte-by-byte chance is geometric: one draw per error, not
  // one per byte.
  lane.untilNext = std::geometric_distribution<std::uint64_t>(m_config.rate)(lane.random);
}

// Needs at least one enabled kind, or the upper bound would wrap; a lane is on only when m_kinds
// is not empty.
unsigned LineNoise::DrawKind(Lane& lane) {
  std::uniform_int_distribution<std::size_t> pick(0, m_kinds.size() - 1);
  return m_kinds[pick(lane.random)];
}

std::vector<std::uint8_t> LineNoise::Carry(std::span<const std::uint8_t> bytes, LineDirection direction) {
  Lane& lane = direction == LineDirection::kUp ? m_up : m_down;
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() + 1);
  for (std::uint8_t byte : bytes) {
    const std::uint64_t offset = lane.offset++;
    // With untilNext at 2, two bytes pass unchanged and the third is hit. The offset above
    // advances for every byte, even in a lane that is off, so logged positions count from zero
    // over the whole run.
    if (!lane.on || lane.untilNext > 0) {
      if (lane.on) --lane.untilNext;
      out.push_back(byte);
      continue;
    }
    ++lane.errors;
    std::string what;
    switch (DrawKind(lane)) {
      case kNoiseFlip: {
        const auto bit = std::uniform_int_distribution<int>(0, 7)(lane.random);
        const auto hit = static_cast<std::uint8_t>(byte ^ (1u << bit));
        out.push_back(hit);
        what = "flip " + Hex2(byte) + " -> " + Hex2(hit);
        break;
      }
      case kNoiseByte: {
        // Zero is left out of the range because an XOR with it would leave the byte unchanged.
        const auto change = std::uniform_int_distribution<unsigned>(1, 255)(lane.random);
        const auto hit = static_cast<std::uint8_t>(byte ^ change);
        out.push_back(hit);
        what = "byte " + Hex2(byte) + " -> " + Hex2(hit);
        break;
      }
      case kNoiseDrop:
        what = "drop " + Hex2(byte);
        break;
      // Only kNoiseDup is left here, since DrawKind returns nothing but enabled kinds from the
      // name table.
      default:
        out.push_back(byte);
        out.push_back(byte);
        what = "dup " + Hex2(byte);
        break;
    }
    m_log.push_back(std::string("- noise ") + (direction == LineDirection::kUp ? "up" : "down") + " byte " +
                    std::to_string(offset) + ": " + what);
    DrawGap(lane);
  }
  return out;
}

std::vector<std::string> LineNoise::TakeLog() { return std::exchange(m_log, {}); }

std::uint64_t LineNoise::Errors(LineDirection direction) const {
  return direction == LineDirection::kUp ? m_up.errors : m_down.errors;
}

}  // namespace radio_sim
