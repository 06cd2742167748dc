#pragma once
// Runs the engine on the pseudo-terminal: reads what the updater writes, watches the line speed it
// sets, writes the radio's replies, optionally as slowly as a real line would carry them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/radio_sim/sim_engine.h"
#include "tools/radio_sim/sim_line.h"
#include "tools/radio_sim/sim_noise.h"

namespace radio_sim {

// Every byte that crossed the line in either direction, and the time a wire takes to carry it at the
// speed and frame set when it travelled (start, data, parity and stop bits), summed.
struct LineTally {
  std::uint64_t bytesIn = 0;              // from the updater
  std::uint64_t bytesOut = 0;             // to the updater
  std::uint64_t bytesAtUnknownSpeed = 0;  // travelled at a speed that is not a standard rate: no line time
  std::chrono::nanoseconds lineTime{};
};

struct ServeOptions {
  bool once = false;  // return kFinished once the engine has finished; otherwise serve on
  bool pace = false;  // hold every byte for its time on a wire at the current speed and frame
  // A USB adapter's latency timer: an answer shorter than the adapter's packet reaches the updater only when
  // the timer next runs out, up to this long after it was sent (0 = a plain serial port).
  std::chrono::milliseconds adapterLatency{0};
  std::function<void(const std::string&)> log;  // one call per log line; may be empty
  LineTally* tally = nullptr;  // counted into when set; nothing else changes
  LineNoise* noise = nullptr;  // when set, every byte crosses it on its way (the tally counts the bytes sent)
  // How long a SYN waits for the updater to move the line to the session speed.
  std::chrono::milliseconds switchTimeout{3000};
  // How long a finished run waits for the updater to close its end after the last acknowledgement.
  std::chrono::milliseconds drainTimeout{5000};
  // The radio is connected this long after the start: until then every byte sent is lost, as on a cable
  // with nothing at its end.
  std::chrono::milliseconds appearAfter{0};
  // Asked between reads: a radio to serve from now on in place of the one served so far (another radio put
  // on the cable), or null to keep it.
  std::function<SimEngine*()> replacement;
};

enum class ServeEnd {
  kStopped,      // stop was set
  kFinished,     // the engine finished and once was set
  kLineDropped,  // a fault dropped the line; the pty is closed
  kLineError     // reading or writing the pty failed
};

ServeEnd Serve(PtyLine& line, SimEngine& engine, const ServeOptions& options, const std::atomic<bool>& stop);

}  // namespace radio_sim
