// What a slot's tile says, worked out from what the station told about the slot: the state in words (never
// in colour alone), its colours, the lines below it and the name a screen reader says. Plain data in and
// out, so that the window only places it.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shop/batch/station.h"

namespace station {

using Clock = std::chrono::steady_clock;

// What the window knows of one slot.
struct SlotModel {
  std::string name;  // nickname, else usb-path:, else the port
  shop::batch::SlotState state = shop::batch::SlotState::kWaiting;
  std::string why;  // the station's words for kUnusable and kFailed
  // The write running: its progress, and when its bytes began to move.
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::optional<Clock::time_point> movingSince;
  std::uint64_t doneAtStart = 0;
  // The last radio the slot has done with.
  std::string serial;
  std::string versionBefore;
  std::string versionAfter;
  std::string failureClass;
  int written = 0;  // today's, from the service log and the records since
  int failed = 0;
  std::string verdict;  // the doctor's line for a port that cannot be opened, when it has one
};

// The tile's palette, 0x00BBGGRR as the window layer takes colours.
struct TileColors {
  std::uint32_t text;
  std::uint32_t background;
};

struct TileView {
  std::string state;   // "Waiting for a radio", "Connecting", "Writing 43 % · 0:35 left", "PASS", "FAIL", ...
  std::string line;    // serial and versions, or the cause
  std::string advice;  // what to do next
  std::string counts;  // "3 written, 1 failed"
  bool big = false;    // PASS and FAIL are drawn large
  TileColors colors{};
  std::string accessibleName;  // "Slot 2: FAIL, line hung up"
};

// The slot's own trouble from the station's words on a port it cannot use: "Cable unplugged", "Port held by
// <program>"; empty when the words are of another kind.
std::string TroubleOf(const std::string& why);

// "0:35", "12:04": minutes and seconds.
std::string ClockText(std::chrono::seconds left);

// The tile of slot `number` (1 for the first) at `now`.
TileView ViewOf(const SlotModel& slot, int number, Clock::time_point now);

}  // namespace station
