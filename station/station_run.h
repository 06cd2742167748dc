// The shop's station on a worker thread, for a window: the station's events become updates in a queue the
// window drains when it is told (one posted message for however many came meanwhile, so a busy bench does
// not flood the window's queue), and the window's Stop reaches the station's loop as a Ctrl-C reaches the
// terminal's, through a self-pipe the loop waits on.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shop/batch/prepare.h"
#include "shop/batch/station.h"
#include "shop/signal_hook.h"
#include "ui/types.h"

namespace station {

// Stop requests from the window, as a terminal's Ctrl-C gives them to the shop's loops.
class WindowStop : public shop::batch::StopSource {
 public:
  bool Ok() const { return pipe_.Ok(); }
  // Any thread: the loop passes a stop on to every child, which leaves its radio safe.
  void Request();
  int WakeFd() const override { return pipe_.Fd(); }
  std::vector<int> Take() override { return pipe_.Take(); }

 private:
  shop::WakePipe pipe_;
};

// One thing the station said, with what the window shows of it copied out of the worker's records.
struct Update {
  enum class Kind { kSlot, kProgress, kRecorded, kMessage, kWarning, kCounted, kEnded };
  Kind kind = Kind::kSlot;
  std::size_t port = 0;
  shop::batch::SlotStatus status;  // kSlot
  std::uint64_t done = 0;          // kSlot, kProgress
  std::uint64_t total = 0;
  std::string serial;  // kSlot, kProgress: the radio being written, when known
  std::string versionBefore;
  shop::log::ServiceRecord record;  // kRecorded
  std::string text;                 // kMessage, kWarning
  shop::batch::StationCount count;  // kCounted
};

// Turns the station's events into updates and tells the window of them with `message`.
class UpdateQueue : public shop::batch::StationEvents {
 public:
  UpdateQueue(ui::HWND window, ui::UINT message) : window_(window), message_(message) {}

  // The window's side: every update since the last call.
  std::deque<Update> Take();
  // Any thread: the work order the next records carry; the station takes it on its own thread.
  void SetWorkOrder(const std::string& workOrder);
  void Attach(shop::batch::Station* station) { station_ = station; }

  void Push(Update update);

  // StationEvents, on the worker.
  void Begin(const shop::batch::Records&, shop::batch::Clock::time_point) override {}
  void AttemptStarted(const shop::batch::Records& records, std::size_t port, shop::batch::Clock::time_point) override;
  void Message(const shop::batch::Records&, std::size_t port, const std::string& text,
               shop::batch::Clock::time_point) override;
  void Changed(const shop::batch::Records& records, std::size_t port, shop::batch::Clock::time_point) override;
  void AttemptEnded(const shop::batch::Records&, std::size_t, shop::batch::Clock::time_point) override {}
  void Tick(const shop::batch::Records&, shop::batch::Clock::time_point) override;
  void End(const shop::batch::Records&, shop::batch::Clock::time_point) override {}
  void LogWarning(const std::string& text) override;
  void SlotChanged(const shop::batch::Records& records, std::size_t port, const shop::batch::SlotStatus& status,
                   shop::batch::Clock::time_point) override;
  void Counted(const shop::batch::Records&, const shop::batch::StationCount& count,
               shop::batch::Clock::time_point) override;
  void Recorded(const shop::batch::Records&, std::size_t port, const shop::log::ServiceRecord& record,
                shop::batch::Clock::time_point) override;

 private:
  Update Progress(Update::Kind kind, const shop::batch::Records& records, std::size_t port) const;

  ui::HWND window_;
  ui::UINT message_;
  std::mutex mutex_;
  std::deque<Update> updates_;
  std::optional<std::string> workOrder_;
  shop::batch::Station* station_ = nullptr;
  // The worker's own: the progress last told of each port, so that a report that changes nothing shown is
  // not passed on.
  struct Told {
    std::uint64_t percent = 0;
    bool moving = false;
    bool serial = false;
    friend bool operator==(const Told&, const Told&) = default;
  };
  std::vector<Told> told_;
};

// A station prepared and run on a thread of its own until Stop. The object outlives the thread: the window
// keeps it until the kEnded update has come.
class StationRun {
 public:
  StationRun(shop::batch::StationSettings settings, ui::HWND window, ui::UINT message);
  ~StationRun();

  // False when the thread or the stop pipe could not be made; nothing runs then.
  bool Start();
  void Stop() { stop_.Request(); }
  UpdateQueue& Updates() { return updates_; }
  // Filled by the caller (shop::batch::Prepare) before Start; the image copy is the run's own.
  shop::batch::Prepared& Prepared() { return prepared_; }

 private:
  static ui::UINT Thread(void* self);

  shop::batch::Prepared prepared_;
  shop::batch::StationSettings settings_;
  WindowStop stop_;
  UpdateQueue updates_;
  std::unique_ptr<shop::batch::Station> station_;
};

}  // namespace station
