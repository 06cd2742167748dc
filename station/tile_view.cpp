/*
 * Turns the state of one slot into the words, colours and size its tile shows, and into the
 * sentence a screen reader speaks. ViewOf picks them by state, using the helpers for progress,
 * failure advice and port trouble. Nothing here touches a window or keeps state, and the time is
 * passed in, so the same input gives the same view. The causes are recognised by pieces of the
 * program's and the system's wording, so a change in that wording changes what the tile says.
 */
#include "station/tile_view.h"

#include <cstdio>

namespace station {
namespace {

using shop::batch::SlotState;

// Red sits in the lowest byte, as in a Windows COLORREF: Rgb(0xB0, 0x1C, 0x1C) is 0x1C1CB0.
constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Dark text on light grounds and white on the dark red, each pair readable without its colour.
constexpr TileColors kWaitingColors{Rgb(0x30, 0x30, 0x30), Rgb(0xE8, 0xE8, 0xE8)};
constexpr TileColors kWritingColors{Rgb(0x0B, 0x2E, 0x59), Rgb(0xCF, 0xE2, 0xF7)};
constexpr TileColors kPassColors{Rgb(0x0B, 0x3D, 0x12), Rgb(0xB9, 0xE8, 0xBE)};
constexpr TileColors kFailColors{Rgb(0xFF, 0xFF, 0xFF), Rgb(0xB0, 0x1C, 0x1C)};
constexpr TileColors kTroubleColors{Rgb(0x4A, 0x33, 0x00), Rgb(0xFF, 0xD8, 0x7A)};

// A cause line names the program's words after its own prefix; the tile has no room for it.
std::string WithoutPrefix(std::string text) {
  constexpr std::string_view kPrefix = "hlx520-flash: ";
  if (text.starts_with(kPrefix)) text.erase(0, kPrefix.size());
  return text;
}

// Without a line break find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

bool Contains(const std::string& text, std::string_view piece) { return text.find(piece) != std::string::npos; }

// The one thing a technician does about a radio that failed, by the class of its failure.
std::string AdviceFor(const SlotModel& slot) {
  // Checked before the class, so a lost connection leads to the cable whatever class the failure
  // was given.
  if (Contains(slot.why, "hung up")) return "Check the cable, then connect the radio again";
  const std::string& c = slot.failureClass;
  if (c == "sync") return "Put the radio in its boot mode and connect it again";
  if (c == "model") return "Not a radio this firmware is for: set it aside";
  if (c == "port") return "Check the cable and the port";
  if (c == "replaced") return "Another radio was connected: it is looked at as a new one";
  if (c == "crashed") return "Connect the radio again; if it fails again, set it aside";
  // Also the answer for a class not listed above, or for none.
  return "Connect the radio again; if it fails again, set it aside";
}

std::string Versions(const SlotModel& slot) {
  if (slot.versionBefore.empty() && slot.versionAfter.empty()) return {};
  return slot.versionBefore + " \u2192 " + slot.versionAfter;
}

std::string WritingText(const SlotModel& slot, Clock::time_point now) {
  // No total yet means no data has moved; this also keeps the division below from dividing by
  // zero.
  if (slot.total == 0) return "Connecting";
  // Rounded down, so 100 % appears only when everything is done: 999 of 1000 is 99 %.
  const std::uint64_t percent = slot.done * 100 / slot.total;
  std::string text = "Writing " + std::to_string(percent) + " %";
  // The time left from the pace so far, once there is a pace to go by.
  if (slot.movingSince && slot.done > slot.doneAtStart && slot.done < slot.total) {
    const double spent = std::chrono::duration<double>(now - *slot.movingSince).count();
    // Only what moved since the clock started counts. With 100 done at the start and 400 of 1000
    // done after 30 seconds, the pace is 10 a second and the 600 left take 60 seconds, shown as
    // 1:00.
    const double pace = static_cast<double>(slot.done - slot.doneAtStart) / spent;
    // Under a second of measuring gives no usable pace, so the tile shows just the percentage.
    if (spent >= 1 && pace > 0) {
      const auto left = static_cast<long long>(static_cast<double>(slot.total - slot.done) / pace + 0.5);
      text += " \u00b7 " + ClockText(std::chrono::seconds(left)) + " left";
    }
  }
  return text;
}

}  // namespace

// Gives a short name for a port trouble it knows, or nothing. Both the tile and the window's
// DoctorVerdict take an empty answer to mean that the cause needs more explaining.
std::string TroubleOf(const std::string& why) {
  // The station's own program missing is no trouble of the cable's, whatever the system's words for it.
  if (Contains(why, "cannot start")) return {};
  // The holder's name runs up to a semicolon or the line's end: \"held by minicom; close it\"
  // becomes \"Port held by minicom\".
  if (const std::size_t held = why.find("held by "); held != std::string::npos) {
    std::string who = why.substr(held + 8);
    who = who.substr(0, who.find_first_of(";\n"));
    return "Port held by " + who;
  }
  if (Contains(why, "no such device") || Contains(why, "No such file") || Contains(why, "does not exist") || Contains(why, "not there") ||
      Contains(why, "no port answers") || Contains(why, "nothing answers") || Contains(why, "hung up")) {
    return "Cable unplugged";
  }
  return {};
}

std::string ClockText(std::chrono::seconds left) {
  // A negative time shows as 0:00. Minutes are not split into hours: 125 seconds give 2:05, and
  // 3725 give 62:05.
  const long long s = left.count() < 0 ? 0 : left.count();
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

TileView ViewOf(const SlotModel& slot, int number, Clock::time_point now) {
  TileView v;
  v.counts = std::to_string(slot.written) + " written, " + std::to_string(slot.failed) + " failed";
  // Only the first line, without the program's prefix, fits on the tile.
  const std::string cause = FirstLine(WithoutPrefix(slot.why));
  std::string said;  // what the reader hears after the state
  switch (slot.state) {
    case SlotState::kWaiting:
      v.state = "Waiting for a radio";
      v.colors = kWaitingColors;
      if (!slot.serial.empty()) v.line = "Last: " + slot.serial;
      v.advice = "Connect a radio";
      break;
    case SlotState::kWriting:
      v.state = WritingText(slot, now);
      v.colors = kWritingColors;
      if (!slot.serial.empty()) v.line = slot.serial + (slot.versionBefore.empty() ? "" : " " + slot.versionBefore);
      v.advice = "Leave the radio connected";
      break;
    case SlotState::kPassed:
      v.state = "PASS";
      v.big = true;
      v.colors = kPassColors;
      v.line = slot.serial + (Versions(slot).empty() ? "" : "  " + Versions(slot));
      v.advice = "Connect the next radio";
      said = slot.serial;
      break;
    case SlotState::kFailed:
      v.state = "FAIL";
      v.big = true;
      v.colors = kFailColors;
      v.line = cause;
      v.advice = AdviceFor(slot);
      said = cause;
      break;
    case SlotState::kInterrupted:
      v.state = "Stopped";
      v.colors = kWaitingColors;
      v.line = slot.serial.empty() ? "The write was stopped" : slot.serial + ": the write was stopped";
      v.advice = "Write the radio again";
      break;
    case SlotState::kUnusable: {
      const std::string trouble = TroubleOf(slot.why);
      v.state = trouble.empty() ? "Port cannot be used" : trouble;
      v.colors = kTroubleColors;
      v.line = slot.verdict.empty() ? cause : slot.verdict;
      // Compares with the exact text TroubleOf returns, so the two must be changed together.
      v.advice = trouble == "Cable unplugged" ? "Plug the cable in" : "The slot tries again by itself";
      // A known trouble is already spoken as the state, so only an unknown one adds its line.
      said = trouble.empty() ? v.line : "";
      break;
    }
  }
  // Never empty, which ShowTile relies on to tell a new tile from one already shown. While
  // writing, the state includes the percentage and the time left, so the spoken name changes with
  // them.
  v.accessibleName = "Slot " + std::to_string(number) + ": " + v.state + (said.empty() ? "" : ", " + said);
  return v;
}

}  // namespace station
