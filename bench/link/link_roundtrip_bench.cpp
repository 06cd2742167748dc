// Request-and-acknowledge round trips of 134-byte data records through CCom against hlx520-radio-sim on
// a pseudo-terminal: records per second, and the CPU time the updater's side spends per record.
// Usage: hlx520-link-bench [records] [--pace]   (--pace makes the simulator keep a real line's timing)
#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/radio_com.h"
#include "platform/port_map.h"
#include "testing/sim/sim_process.h"

namespace {

constexpr int kBenchPort = 250;  // pinned to the simulator's terminal

// Adds user and system time, in seconds. `who` selects this process or its children, so the same
// sum serves both sides of the link.
double CpuSeconds(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Builds 5 header bytes, 128 data bytes and a sum, 134 in all. The address goes out high byte
// first: 0x008000 gives 'X', 00, 80, 00, then the count 128.
std::vector<std::uint8_t> Record(std::uint32_t address) {
  std::vector<std::uint8_t> r{'X', static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
                              static_cast<std::uint8_t>(address), 128};
  std::uint8_t sum = 0;
  for (int i = 0; i < 128; ++i) {
    // XOR with 0 to 127 changes only the low seven bits, so each value from 0x80 to 0xFF occurs
    // once. The sum covers these data bytes alone, not the header, and wraps at 8 bits: 24512
    // leaves 0xC0.
    const auto b = static_cast<std::uint8_t>(0xA5 ^ i);
    r.push_back(b);
    sum = static_cast<std::uint8_t>(sum + b);
  }
  r.push_back(sum);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int records = 2000;
  bool pace = false;
  for (int i = 1; i < argc; ++i) {
    // Any other argument is taken as the record count; text that is not a number gives 0, which is
    // raised to 1.
    if (std::strcmp(argv[i], "--pace") == 0) pace = true;
    else records = std::max(1, std::atoi(argv[i]));
  }

  radio_sim::SimProcess sim;
  std::vector<std::string> simArgs;
  if (pace) simArgs.emplace_back("--pace");
  const std::string terminal = sim.StartForTerminal(HLX520_RADIO_SIM_PATH, simArgs);
  if (terminal.empty()) {
    std::fprintf(stderr, "cannot start %s\n", HLX520_RADIO_SIM_PATH);
    return 1;
  }
  platform::PinPort(kBenchPort, terminal);
  radio_link::CRadioCom& link = radio_link::TheLink();
  link.SelectPort(kBenchPort);
  int rc = radio_link::ERR_NONE;
  std::array<std::uint8_t, 48> id{};
  const std::array<std::uint8_t, 3> erase{'R', 0x00, 0x80};  // the high area's first block
  // Each step runs only if the one before it succeeded. A failure does not return here: `ok` keeps
  // the timed loop from running, and the simulator is still stopped below.
  bool ok = radio_link::RadioOpenPort(link, &rc) && radio_link::RadioSync(link, &rc) && radio_link::RadioIdentify(link, id.data(), &rc) &&
            link.Write(erase.data(), 3) && link.WaitAck();
  if (!ok) {
    std::fprintf(stderr, "the simulator did not answer the start of a session (code %d)\n", rc);
  }

  // The same 128 bytes into the same place: programming what is already there is accepted every time.
  const std::vector<std::uint8_t> record = Record(0x008000);
  const double cpuBefore = CpuSeconds(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  int done = 0;
  // A refused record still passes `++done` before `ok` ends the loop, so `done` counts attempts:
  // failing on the third leaves 3, with 2 acknowledged.
  for (; ok && done < records; ++done) {
    std::uint8_t reply = 0;
    // The next record waits for this one's reply byte, so just one is ever outstanding.
    ok = link.Write(record.data(), static_cast<std::uint16_t>(record.size())) && link.Read(&reply, 1) && reply == radio_link::kAck;
    if (!ok) std::fprintf(stderr, "record %d not acknowledged\n", done + 1);
  }
  // Both figures are taken before the session ends, which keeps closing the link out of the
  // per-record cost.
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
  radio_link::RadioEnd(link, nullptr);
  radio_link::RadioClosePort(link, nullptr);

  sim.Signal(SIGTERM);
  sim.Wait();
  // RUSAGE_CHILDREN covers only children that have ended and been waited for, so this must follow
  // Wait().
  const double simCpu = CpuSeconds(RUSAGE_CHILDREN);

  std::printf("line pacing            : %s\n", pace ? "real line at 19200 baud" : "none (software only)");
  std::printf("records acknowledged   : %d of %d (134 bytes each)\n", ok ? done : done - 1, records);
  std::printf("wall time              : %.3f s\n", wall);
  std::printf("round trips per second : %.0f\n", done / wall);
  // For example, 0.05 s of CPU over 2000 records prints 25.0 us per round trip.
  std::printf("updater CPU            : %.3f s (%.1f us per round trip, %.1f%% of wall time)\n", cpu,
              cpu * 1e6 / done, 100.0 * cpu / wall);
  std::printf("simulator CPU (whole run): %.3f s\n", simCpu);
  return ok ? 0 : 1;
}
