// What the shop's loops tell their front-ends: a port's attempt starting, a line its child printed, a report
// line taken into its record, its end, and a station's settled radios and counts. The loops print nothing;
// the command line's live view and the station window each draw from these.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "shop/batch/record.h"

namespace shop::batch {

using Clock = std::chrono::steady_clock;
using Records = std::vector<PortRecord>;

class Events {
 public:
  virtual ~Events() = default;
  virtual void Begin(const Records& records, Clock::time_point now) = 0;
  virtual void AttemptStarted(const Records& records, std::size_t port, Clock::time_point now) = 0;
  // A line the port's child printed: its boxes and cause lines, or a station's word on the slot.
  virtual void Message(const Records& records, std::size_t port, const std::string& text, Clock::time_point now) = 0;
  // The port's record took a report line: a stage, progress, the radio's identity.
  virtual void Changed(const Records& records, std::size_t port, Clock::time_point now) = 0;
  virtual void AttemptEnded(const Records& records, std::size_t port, Clock::time_point now) = 0;
  // Every round of the loop, so that a front-end may redraw what is due.
  virtual void Tick(const Records& records, Clock::time_point now) = 0;
  // The last event of a run.
  virtual void End(const Records& records, Clock::time_point now) = 0;
  // A record that could not be kept in the service log: the radio's write stands, the warning says why.
  virtual void LogWarning(const std::string& text) = 0;
};

// Where a loop learns that it is to stop: a descriptor that turns readable, and the stop requests since the
// last look (signal numbers, as a terminal's Ctrl-C sends them; a window's Stop sends one too).
class StopSource {
 public:
  virtual ~StopSource() = default;
  virtual int WakeFd() const = 0;
  virtual std::vector<int> Take() = 0;
};

}  // namespace shop::batch
