// The station window end to end on the scripted backend: its worker runs the shop's station over the
// hlx520-flash the build made, against simulated radios on pseudo-terminals; the tiles, the records and the
// count are checked as the window shows them.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shop/log/log_folder.h"
#include "shop/log/service_log.h"
#include "station/station_window.h"
#include "testing/sim/sim_process.h"
#include "testing/ui/scripted_backend.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using station::StationWindow;
using station::TilePiece;

constexpr auto kWait = std::chrono::seconds(240);  // generous: the machine may be shared by many builds

class StationE2eTest : public ::testing::Test {
 protected:
  StationE2eTest() {
    backend_.SetFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
    settings_.setup.name = "bench-e2e";
    settings_.setup.log = dir_.Path().string();
    settings_.programs = {HLX520_FLASH};
    settings_.interval = std::chrono::milliseconds(500);
    settings_.start = true;
  }

  // A simulated radio on a pseudo-terminal of its own; its terminal's path.
  std::string StartRadio(std::vector<std::string> args) {
    auto& sim = sims_.emplace_back(std::make_unique<radio_sim::SimProcess>());
    const std::string n = std::to_string(sims_.size());
    args.insert(args.end(), {"--flash-out", (dir_.Path() / ("flash" + n)).string(), "--log",
                             (dir_.Path() / ("sim" + n + ".log")).string()});
    const std::string pty = sim->StartForTerminal(HLX520_RADIO_SIM, args);
    EXPECT_FALSE(pty.empty());
    return pty;
  }

  // The next slot is a cable of the test's own: a link to the radio's terminal, which the test removes to
  // unplug it. A terminal's number is given to whoever asks next once it is closed, so a slot never names
  // one directly: a radio of another test could answer there.
  fs::path AddRadio(std::vector<std::string> args) {
    const fs::path cable = dir_.Path() / ("cable" + std::to_string(settings_.setup.slots.size() + 1));
    fs::create_symlink(StartRadio(std::move(args)), cable);
    settings_.setup.slots.push_back({cable.string(), "slot-" + std::to_string(settings_.setup.slots.size() + 1)});
    return cable;
  }

  std::vector<shop::log::ServiceRecord> Records() const {
    std::vector<shop::log::ServiceRecord> all;
    for (const shop::log::LogMonth& month : shop::log::LogMonths(dir_.Path())) {
      for (const fs::path& file : month.files) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
          if (auto r = shop::log::FromLine(line)) all.push_back(*r);
        }
      }
    }
    return all;
  }

  std::string State(std::size_t slot) const { return ui::GetWindowText(window_->Tile(slot, TilePiece::kState)); }
  std::string Text(std::size_t slot, TilePiece piece) const { return ui::GetWindowText(window_->Tile(slot, piece)); }
  std::string Line(std::size_t slot) const { return ui::GetWindowText(window_->Tile(slot, TilePiece::kLine)); }
  std::string Spoken(std::size_t slot) const {
    return ui::GetWindowState(window_->Tile(slot, TilePiece::kName))->accessibleName;
  }
  std::string Totals() const { return ui::GetWindowText(ui::GetDlgItem(window_->m_hWnd, station::IDC_TOTALS)); }
  std::string Tiles() const {
    std::string text;
    for (std::size_t i = 0; i < window_->SlotCount(); ++i) text += Spoken(i) + " | " + Line(i) + "\n";
    return text + Totals();
  }

  bool WaitFor(const std::function<bool()>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  std::string SimLog(int n) const {
    std::ifstream in(dir_.Path() / ("sim" + std::to_string(n) + ".log"));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void Replace(const fs::path& control, const std::string& serial) {
    std::ofstream(dir_.Path() / "control.new") << "serial " << serial << "\n";
    fs::rename(dir_.Path() / "control.new", control);
  }

  test_support::TempDir dir_{"station_e2e"};
  std::vector<std::unique_ptr<radio_sim::SimProcess>> sims_;
  ui::ScriptedBackend backend_;
  ui::ScopedBackend use_{backend_};
  station::WindowSettings settings_;
  std::unique_ptr<StationWindow> window_;
};

TEST_F(StationE2eTest, FourSlotsPassFailUnplugAndSwap) {
  const fs::path control = dir_.Path() / "control";
  AddRadio({"--serial", "520000000001"});
  AddRadio({"--serial", "520000000002", "--nak-record", "300"});
  const fs::path cable3 = AddRadio({"--serial", "520000000003", "--drop-at-record", "200"});
  AddRadio({"--serial", "520000000004", "--pace", "--control", control.string()});
  // Time enough between two looks for the test to take the cable away once its line hung up.
  settings_.interval = std::chrono::milliseconds(2000);
  window_ = std::make_unique<StationWindow>(settings_);
  StationWindow& w = *window_;
  bool hungUp = false, unplugged = false, swapped = false;
  std::string failed3;
  // One wait that plays the technician: it unplugs slot 3 when its line hangs up, plugs in its next radio,
  // and swaps slot 4's radio in the middle of its write.
  auto bench = [&] {
    if (!hungUp && State(2) == "FAIL") {
      hungUp = true;
      failed3 = Spoken(2) + " | " + Line(2);
      fs::remove(cable3);
    }
    if (hungUp && !unplugged && State(2) == "Cable unplugged") {
      unplugged = true;
      fs::create_symlink(StartRadio({"--serial", "520000000006"}), cable3);
    }
    if (!swapped && State(3).starts_with("Writing ") && State(3).find("left") != std::string::npos) {
      swapped = true;
      Replace(control, "520000000005");
    }
    return State(0) == "PASS" && State(1) == "FAIL" && unplugged && State(2) == "PASS" && swapped &&
           State(3) == "PASS";
  };
  backend_.WaitUntil(bench, kWait)
      .Call([&] {
        EXPECT_EQ(Line(0), "520000000001  E1.00.00 \u2192 E1.00.00") << Tiles();
        EXPECT_EQ(Spoken(0), "Slot 1: PASS, 520000000001");
        EXPECT_NE(Line(1).find("record"), std::string::npos) << Tiles();
        EXPECT_TRUE(Spoken(1).starts_with("Slot 2: FAIL, ")) << Tiles();
        EXPECT_NE(failed3.find("hung up"), std::string::npos) << failed3;
        EXPECT_TRUE(Line(2).starts_with("520000000006")) << Tiles();
        EXPECT_TRUE(Line(3).starts_with("520000000005")) << Tiles();
        std::vector<std::string> seen;
        for (const auto& r : Records()) seen.push_back(r.serial + " " + r.result);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::string>{"520000000001 written", "520000000002 failed",
                                                 "520000000003 failed", "520000000004 failed",
                                                 "520000000005 written", "520000000006 written"}))
            << Tiles();
        EXPECT_EQ(Totals(), "Today: 3 written, 3 failed, yield 50 %") << Tiles();
      })
      .CloseBox()
      .WaitUntil([&] { return w.IsEnded(); }, kWait);
  EXPECT_EQ(w.DoModal(), ui::IDCANCEL) << backend_.LogText();
  for (const auto& r : Records()) EXPECT_EQ(r.station, "bench-e2e");
}

// Closing while a radio is being written asks first; Cancel keeps the station writing, OK stops it safely.
// A work order a scanner typed meanwhile, wherever the focus was, is on the radio's record.
TEST_F(StationE2eTest, ClosingWhileWritingAsksAndLeavesTheRadioSafe) {
  AddRadio({"--serial", "520000000021", "--pace"});
  window_ = std::make_unique<StationWindow>(settings_);
  StationWindow& w = *window_;
  backend_.AnswerBox(ui::IDCANCEL);
  backend_.AnswerBox(ui::IDOK);
  backend_.WaitUntil([&] { return State(0).starts_with("Writing "); }, kWait)
      .Focus(station::IDC_TILE_FIRST + static_cast<int>(TilePiece::kName))
      .Type("WO-123\r\n")
      .WaitUntil([&] { return w.WorkOrder() == "WO-123"; })
      .CloseBox()
      .Call([&] { EXPECT_TRUE(w.Running()); })
      .CloseBox()
      .WaitUntil([&] { return w.IsEnded(); }, kWait);
  EXPECT_EQ(w.DoModal(), ui::IDCANCEL) << backend_.LogText();
  EXPECT_EQ(backend_.LogStartingWith("box Station: Radios are being written.").size(), 2u) << backend_.LogText();
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].result, "interrupted");
  EXPECT_EQ(records[0].workOrder, "WO-123");
  // The radio stopped stays in its boot loader: after its erase began it was never sent the end.
  std::ifstream in(dir_.Path() / "sim1.log");
  const std::string simLog((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t lastWakeUp = simLog.rfind("wake ");
  ASSERT_NE(lastWakeUp, std::string::npos) << simLog;
  EXPECT_EQ(simLog.find(" end ", simLog.find(" erase ", lastWakeUp)), std::string::npos);
}


// A station killed outright in the middle of a write, and started again on the same log: its count is the
// log's, and the radio it was writing, which the killed run never recorded, is written and counted once.
TEST_F(StationE2eTest, ARestartAfterAKillCountsWhatTheLogHolds) {
  const fs::path cableA = AddRadio({"--serial", "520000000031"});
  AddRadio({"--serial", "520000000032", "--pace"});
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    StationWindow first(settings_);
    backend_.WaitUntil([] { return false; }, std::chrono::minutes(10));
    first.DoModal();
    ::_exit(0);
  }
  // Slot 1's radio is written and taken off; slot 2's is in the middle of its write.
  ASSERT_TRUE(WaitFor([&] { return Records().size() == 1; }));
  fs::remove(cableA);
  ASSERT_TRUE(WaitFor([&] { return SimLog(2).find(" erase ") != std::string::npos; })) << SimLog(2);
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);

  window_ = std::make_unique<StationWindow>(settings_);
  StationWindow& w = *window_;
  backend_
      .WaitUntil([&] { return State(1) == "PASS"; }, kWait)
      .Call([&] {
        const auto records = Records();
        int written = 0;
        int second = 0;
        for (const auto& r : records) {
          written += r.result == "written";
          second += r.serial == "520000000032";
        }
        EXPECT_EQ(second, 1) << Tiles();
        EXPECT_EQ(written, 2) << Tiles();
        EXPECT_EQ(Totals(), "Today: 2 written, 0 failed, yield 100 %") << Tiles();
        EXPECT_EQ(Text(0, TilePiece::kCounts), "1 written, 0 failed");
        EXPECT_EQ(Text(1, TilePiece::kCounts), "1 written, 0 failed");
      })
      .CloseBox()
      .WaitUntil([&] { return w.IsEnded(); }, kWait);
  EXPECT_EQ(w.DoModal(), ui::IDCANCEL) << backend_.LogText();
}

}  // namespace
