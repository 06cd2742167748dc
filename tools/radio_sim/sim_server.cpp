/*
 * Runs a single-threaded loop between the pseudo-terminal and the current engine. Each turn polls,
 * passes any bytes read to the engine, lets it see the line speed while it waits for a change, and
 * then writes out its log and reply. Noise, pacing and adapter delay are applied on the way, and
 * the delays are real sleeps that hold up the whole loop. The loop ends on stop, a line error, a
 * requested line drop or, with once set, a finished engine.
 */
#include "tools/radio_sim/sim_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

namespace radio_sim {
namespace {

using Clock = std::chrono::steady_clock;

// Payload bytes of a full-speed USB packet of an FTDI adapter: a packet this long goes to the host at once.
constexpr std::size_t kAdapterPacketBytes = 62;

// Multiplies before dividing to keep the precision: 10 bytes of 11 bits at 19200 baud take 110 *
// 10^9 / 19200 = 5729166 ns. An unknown speed counts as no time, which also avoids dividing by
// zero.
std::chrono::nanoseconds LineTime(std::size_t bytes, const LineSettings& settings) {
  if (settings.baud == 0) return {};
  const auto ns = static_cast<long long>(bytes) * settings.bitsPerChar * 1'000'000'000LL / settings.baud;
  return std::chrono::nanoseconds(ns);
}

class Server {
 public:
  Server(PtyLine& line, SimEngine& engine, const ServeOptions& options)
      : m_line(line), m_engineNow(&engine), m_options(options) {}

  ServeEnd Run(const std::atomic<bool>& stop) {
    while (!stop.load()) {
      // Asked at the top of the turn, so one engine handles the whole of it, from reading to
      // flushing.
      if (m_options.replacement) {
        if (SimEngine* next = m_options.replacement()) m_engineNow = next;
      }
      const bool awaiting = Engine().State() == LoaderState::kAwaitingSpeed;
      pollfd pfd{m_line.MasterFd(), POLLIN, 0};
      // Watching for the speed change is a short poll; otherwise wake up now and then to see stop.
      const int ready = ::poll(&pfd, 1, awaiting ? 2 : 100);
      if (ready < 0 && errno != EINTR) return ServeEnd::kLineError;
      if (ready > 0 && (pfd.revents & POLLIN) != 0) {
        if (!ReadLine()) return ServeEnd::kLineError;
      } else if (ready > 0 && (pfd.revents & (POLLERR | POLLNVAL)) != 0) {
        return ServeEnd::kLineError;
      }
      // Runs on every turn, even when poll timed out, because a speed change brings no bytes that
      // would wake the poll. It comes before Flush so that a reply released by the new speed goes
      // out in the same turn.
      WatchSpeed();
      if (!Flush()) return ServeEnd::kLineError;
      if (Engine().LineDropRequested()) {
        m_line.Drop();
        return ServeEnd::kLineDropped;
      }
      // Tested after Flush, so the last reply has already been written when the wait for the
      // updater begins.
      if (m_options.once && Engine().Finished()) {
        Drain(stop);
        return ServeEnd::kFinished;
      }
    }
    return ServeEnd::kStopped;
  }

 private:
  bool ReadLine() {
    std::uint8_t buffer[512];
    const ssize_t n = ::read(m_line.MasterFd(), buffer, sizeof buffer);
    // An interrupted read or one with nothing to deliver is not a failure; the loop simply polls
    // again.
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return true;
    // The bytes have already been read at this point, so returning discards them instead of
    // leaving them queued for the radio.
    if (Clock::now() - m_started < m_options.appearAfter) return true;  // no radio on the cable yet
    const LineSettings settings = m_line.Settings();
    Count(static_cast<std::size_t>(n), settings, true);
    if (m_options.pace) std::this_thread::sleep_for(LineTime(static_cast<std::size_t>(n), settings));
    const std::span<const std::uint8_t> sent(buffer, static_cast<std::size_t>(n));
    if (m_options.noise == nullptr) {
      Engine().Receive(sent, settings.baud);
    } else {
      const std::vector<std::uint8_t> heard = m_options.noise->Carry(sent, LineDirection::kUp);
      LogNoise();
      Engine().Receive(heard, settings.baud);
    }
    return true;
  }

  void LogNoise() {
    for (const std::string& text : m_options.noise->TakeLog()) {
      if (m_options.log) m_options.log(text);
    }
  }

  // Keeps m_awaitingSince set only while the engine waits for the session speed, so each wait is
  // timed from its own start.
  void WatchSpeed() {
    if (Engine().State() != LoaderState::kAwaitingSpeed) {
      m_awaitingSince.reset();
      return;
    }
    if (!m_awaitingSince) m_awaitingSince = Clock::now();
    Engine().LineSpeed(m_line.Settings().baud);
    // The state is read again because LineSpeed may just have ended the wait.
    if (Engine().State() == LoaderState::kAwaitingSpeed && Clock::now() - *m_awaitingSince > m_options.switchTimeout) {
      Engine().AbandonWakeUp();
    }
  }

  bool Flush() {
    for (const std::string& text : Engine().TakeLog()) {
      if (m_options.log) m_options.log(text);
    }
    // The reply is taken before the sleeps, and the log lines above have been delivered by then,
    // so a command shows in the log while its block erase still holds back the answer.
    const std::vector<std::uint8_t> out = Engine().TakeOutput();
    if (const unsigned busy = Engine().TakeBusyMs(); busy > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(busy));
    }
    if (out.empty()) return true;
    const LineSettings settings = m_line.Settings();
    Count(out.size(), settings, false);
    if (m_options.pace) std::this_thread::sleep_for(LineTime(out.size(), settings));
    // Only a reply too short to fill an adapter packet waits for the timer; this is judged on the
    // length before noise.
    if (out.size() < kAdapterPacketBytes) HoldForAdapterTimer();
    if (m_options.noise == nullptr) return m_line.WriteAll(out);
    const std::vector<std::uint8_t> heard = m_options.noise->Carry(out, LineDirection::kDown);
    LogNoise();
    return m_line.WriteAll(heard);
  }

  // The adapter's timer runs freely from the start of the session; a short answer waits for its next tick.
  void HoldForAdapterTimer() const {
    const auto period = std::chrono::duration_cast<Clock::duration>(m_options.adapterLatency);
    if (period <= Clock::duration::zero()) return;
    // With a 16 ms period and 37 ms since the start, 5 ms of the current period have passed and
    // the reply waits 11 ms. Exactly on a tick it waits a full period.
    const Clock::duration sinceTick = (Clock::now() - m_started) % period;
    std::this_thread::sleep_for(period - sinceTick);
  }

  // Called before noise is applied, so dropped or doubled bytes do not alter the tally.
  void Count(std::size_t bytes, const LineSettings& settings, bool fromUpdater) {
    LineTally* tally = m_options.tally;
    if (tally == nullptr) return;
    (fromUpdater ? tally->bytesIn : tally->bytesOut) += bytes;
    if (settings.baud == 0) tally->bytesAtUnknownSpeed += bytes;
    tally->lineTime += LineTime(bytes, settings);
  }

  // Leaving at once would hang the line up under an acknowledgement the updater has not read yet.
  void Drain(const std::atomic<bool>& stop) {
    m_line.AwaitHangUp(static_cast<int>(m_options.drainTimeout.count()), stop);
  }

  SimEngine& Engine() { return *m_engineNow; }

  PtyLine& m_line;
  SimEngine* m_engineNow;
  // Held by reference, so the options have to outlive the server; Serve keeps to this by running
  // it within the call.
  const ServeOptions& m_options;
  std::optional<Clock::time_point> m_awaitingSince;
  const Clock::time_point m_started = Clock::now();
};

}  // namespace

ServeEnd Serve(PtyLine& line, SimEngine& engine, const ServeOptions& options, const std::atomic<bool>& stop) {
  Server server(line, engine, options);
  return server.Run(stop);
}

}  // namespace radio_sim
