// How often one bit error on the line leaves a wrong flash behind a Write that reports success. Whole Writes
// run in memory (the main dialog on a silent console, the link on the fake serial device with a virtual
// clock, the simulated loader behind it), each with exactly one bit inverted in the bytes the updater sends.
// A data byte's error always changes its record's sum, so the bit is drawn from the other bytes (commands,
// addresses, counts, sums) and from the data bytes separately; the odds for a bit anywhere in the stream are
// the two weighted by their share of it.
// Usage: hlx520-noise-odds [--trials N] [--data-trials N] [--seed S] [--main]
//   --main: the radio already holds the image's low area (a main update); otherwise a full update.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "link/radio_com.h"
#include "platform/clock.h"
#include "testing/serial/fake_serial_device.h"
#include "tools/radio_sim/sim_engine.h"
#include "ui/console/console_backend.h"

namespace {

struct Settings {
  int trials = 4000;
  int dataTrials = 300;
  unsigned seed = 1;
  bool mainUpdate = false;
};

// One packet the updater wrote: where it starts in the stream, its length, and whether it is a data record.
struct Packet {
  std::uint64_t offset;
  std::size_t length;
  bool record;
  std::uint8_t command;  // the first byte as the loader reads it
};

enum class Ending { kFailed, kCompletedRight, kCompletedWrong };

struct Counts {
  int failed = 0;
  int right = 0;
  int wrong = 0;
  void Add(Ending e) { (e == Ending::kFailed ? failed : e == Ending::kCompletedRight ? right : wrong)++; }
  int Total() const { return failed + right + wrong; }
};

std::vector<std::uint8_t> ImageFlash(const CZR7081_UpdaterDlg& dlg) {
  std::vector<std::uint8_t> flash(radio_sim::kFlashSize, 0xFF);
  for (const firmware::RecordList* area : {&dlg.m_lowArea, &dlg.m_midArea, &dlg.m_highArea}) {
    for (const firmware::FirmwareRecord& r : *area) {
      for (std::int32_t k = 0; k < r.count; ++k) {
        flash[static_cast<std::size_t>(r.address + k)] = firmware::DecodeByte(&r.data[2 * k]);
      }
    }
  }
  return flash;
}

class Bench {
 public:
  Bench(const Settings& settings, CZR7081_UpdaterDlg& dlg, platform::VirtualClock& clock)
      : settings_(settings), dlg_(dlg), clock_(clock), image_(ImageFlash(dlg)) {}

  // A Write with the bit `bit` of stream byte `at` inverted (none when at is past the end); `packets`, when
  // given, receives what the updater wrote.
  Ending Write(std::uint64_t at, int bit, std::vector<Packet>* packets = nullptr) {
    radio_sim::SimFlash flash;
    if (settings_.mainUpdate) {
      std::copy(image_.begin() + 0x400, image_.begin() + 0x4000, flash.MutableBytes().begin() + 0x400);
    }
    radio_sim::SimEngine engine(radio_sim::DefaultConfig(), flash);
    auto owned = std::make_unique<platform::FakeSerialDevice>(clock_);
    platform::FakeSerialDevice* device = owned.get();
    std::uint64_t sent = 0;
    device->SetPeer([&](platform::FakeSerialDevice& d, std::span<const std::uint8_t> written) {
      std::vector<std::uint8_t> heard(written.begin(), written.end());
      if (at >= sent && at < sent + heard.size()) heard[at - sent] ^= static_cast<std::uint8_t>(1u << bit);
      if (packets != nullptr) {
        const bool record = heard.size() > 8 && (written[0] ^ engine.Key()) == 0x58;
        const auto command = static_cast<std::uint8_t>(written[0] ^ engine.Key());
        packets->push_back(Packet{sent, heard.size(), record, command});
      }
      sent += heard.size();
      engine.Receive(heard, d.Settings().baud);
      const auto out = engine.TakeOutput();
      if (!out.empty()) d.Inject(out);
    });
    device->SetLineHook([&](platform::FakeSerialDevice& d, const platform::LineSettings& line) {
      engine.LineSpeed(line.baud);
      const auto out = engine.TakeOutput();
      if (!out.empty()) d.Inject(out);
    });
    radio_link::TheLink().UseDevice(std::move(owned));
    const update::WriteOutcome outcome = dlg_.Write();
    radio_link::TheLink().UseDevice(std::make_unique<platform::FakeSerialDevice>(clock_));
    if (!outcome.succeeded) return Ending::kFailed;
    firstDifference_ = 0;
    for (std::uint32_t a = 0x400; a < image_.size() && firstDifference_ == 0; ++a) {
      if (flash.At(a) != image_[a]) firstDifference_ = a;
    }
    return firstDifference_ == 0 ? Ending::kCompletedRight : Ending::kCompletedWrong;
  }

  std::uint32_t FirstDifference() const { return firstDifference_; }

 private:
  const Settings& settings_;
  CZR7081_UpdaterDlg& dlg_;
  platform::VirtualClock& clock_;
  std::vector<std::uint8_t> image_;
  std::uint32_t firstDifference_ = 0;
};

// Where a stream byte lies: "record byte 2" and the like.
std::string Place(const std::vector<Packet>& packets, std::uint64_t at) {
  auto it = std::upper_bound(packets.begin(), packets.end(), at,
                             [](std::uint64_t offset, const Packet& p) { return offset < p.offset; });
  if (it == packets.begin()) return "?";
  --it;
  const std::size_t k = at - it->offset;
  char text[64];
  const char* name = it->record            ? "record"
                     : it->command == 0x52  ? "erase"
                     : it->command == 0xF3  ? "area check"
                                            : "command";
  const char* part = !it->record ? "" : k == 0 ? " (command)" : k <= 3 ? " (address)" : k == 4 ? " (count)"
                                   : k + 1 == it->length ? " (sum)" : " (data)";
  std::snprintf(text, sizeof text, "%s byte %zu%s", name, k, part);
  return text;
}

void PrintCounts(const char* what, const Counts& c) {
  std::printf("%-34s %6d trials: %6d failed, %4d completed right, %3d completed WRONG\n", what, c.Total(), c.failed,
              c.right, c.wrong);
}

int Run(const Settings& settings, CZR7081_UpdaterDlg& dlg, platform::VirtualClock& clock) {
  Bench bench(settings, dlg, clock);
  std::vector<Packet> packets;
  if (bench.Write(~0ull, 0, &packets) != Ending::kCompletedRight) {
    std::fprintf(stderr, "hlx520-noise-odds: a clean Write did not complete\n");
    return 1;
  }
  // Stream positions of the two kinds: a record's data bytes lie between its five header bytes and its sum.
  std::vector<std::uint64_t> framing, data;
  for (const Packet& p : packets) {
    for (std::size_t k = 0; k < p.length; ++k) {
      (p.record && k >= 5 && k + 1 < p.length ? data : framing).push_back(p.offset + k);
    }
  }
  const double total = static_cast<double>(framing.size() + data.size());
  std::printf("%s update: %zu bytes sent, %zu of them framing (commands, addresses, counts, sums), %zu data\n",
              settings.mainUpdate ? "main" : "full", framing.size() + data.size(), framing.size(), data.size());

  std::mt19937 random(settings.seed);
  std::uniform_int_distribution<int> bits(0, 7);
  const auto started = std::chrono::steady_clock::now();
  Counts onFraming, onData;
  for (int i = 0; i < settings.trials; ++i) {
    const std::uint64_t at = framing[std::uniform_int_distribution<std::size_t>(0, framing.size() - 1)(random)];
    const int bit = bits(random);
    const Ending ending = bench.Write(at, bit);
    onFraming.Add(ending);
    if (ending == Ending::kCompletedWrong) {
      std::printf("  wrong flash from %s, bit %d: first difference at 0x%06X\n", Place(packets, at).c_str(), bit,
                  static_cast<unsigned>(bench.FirstDifference()));
    }
  }
  for (int i = 0; i < settings.dataTrials; ++i) {
    const std::uint64_t at = data[std::uniform_int_distribution<std::size_t>(0, data.size() - 1)(random)];
    const int bit = bits(random);
    const Ending ending = bench.Write(at, bit);
    onData.Add(ending);
    if (ending != Ending::kFailed) {
      std::printf("  completed despite %s, bit %d at stream byte %llu\n", Place(packets, at).c_str(), bit,
                  static_cast<unsigned long long>(at));
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  PrintCounts("one bit error in a framing byte:", onFraming);
  PrintCounts("one bit error in a data byte:", onData);
  const double wrongFraming = onFraming.Total() > 0 ? double(onFraming.wrong) / onFraming.Total() : 0;
  const double wrongData = onData.Total() > 0 ? double(onData.wrong) / onData.Total() : 0;
  const double odds =
      (wrongFraming * static_cast<double>(framing.size()) + wrongData * static_cast<double>(data.size())) / total;
  std::printf("a bit error anywhere in the stream leaves a wrong flash behind \"Writing completed.\": ");
  if (odds > 0) {
    std::printf("1 in %.0f", 1 / odds);
  } else {
    std::printf("never in these trials");
  }
  std::printf(" (%.2e)\n%d Writes in %.0f s\n", odds, onFraming.Total() + onData.Total() + 1, seconds);
  return 0;
}

bool ParseArgs(int argc, char** argv, Settings& s) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--trials" && hasValue) {
      s.trials = std::atoi(argv[++i]);
    } else if (arg == "--data-trials" && hasValue) {
      s.dataTrials = std::atoi(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      s.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 0));
    } else if (arg == "--main") {
      s.mainUpdate = true;
    } else {
      return false;
    }
  }
  return s.trials >= 0 && s.dataTrials >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ParseArgs(argc, argv, settings)) {
    std::fprintf(stderr, "usage: hlx520-noise-odds [--trials N] [--data-trials N] [--seed S] [--main]\n");
    return 2;
  }
  platform::VirtualClock clock(platform::LocalTime{2024, 5, 1, 10, 17, 25});
  radio_link::CRadioCom& link = radio_link::TheLink();
  link.UseClock(clock);
  link.UseDevice(std::make_unique<platform::FakeSerialDevice>(clock));

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> quiet(std::fopen("/dev/null", "w"), std::fclose);
  ui::ConsoleBackend console(stdin, quiet ? quiet.get() : stderr);
  ui::ScopedBackend useConsole(console);
  console.AnswerConfirmations(ui::IDOK);
  CZR7081_UpdaterDlg dlg;
  int status = 1;
  console.QueueAction([&](ui::HWND) {
    status = dlg.ImageValid() ? Run(settings, dlg, clock) : 1;
    dlg.EndDialog(ui::IDOK);
  });
  dlg.DoModal();
  ui::WaitForThreads();
  link.UseDevice(std::make_unique<platform::FakeSerialDevice>(platform::RealClock()));
  link.UseClock(platform::RealClock());
  return status;
}
