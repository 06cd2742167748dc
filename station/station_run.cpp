#include "station/station_run.h"

#include <csignal>
#include <utility>

#include "ui/message_queue.h"
#include "ui/thread.h"

namespace station {

using shop::batch::Records;

void WindowStop::Request() { pipe_.Notify(SIGINT); }

std::deque<Update> UpdateQueue::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(updates_, {});
}

void UpdateQueue::SetWorkOrder(const std::string& workOrder) {
  std::lock_guard lock(mutex_);
  workOrder_ = workOrder;
}

void UpdateQueue::Push(Update update) {
  // Copied first: once the last update is in, the window may take it and let this object go.
  const ui::HWND window = window_;
  const ui::UINT message = message_;
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    first = updates_.empty();
    updates_.push_back(std::move(update));
  }
  // The window takes all that came with one message; a second would find the queue empty.
  if (first) ui::PostMessage(window, message, 0, 0);
}

Update UpdateQueue::Progress(Update::Kind kind, const Records& records, std::size_t port) const {
  Update u;
  u.kind = kind;
  u.port = port;
  u.done = records[port].done;
  u.total = records[port].total;
  u.serial = records[port].radio.serial;
  u.versionBefore = records[port].radio.version;
  return u;
}

void UpdateQueue::AttemptStarted(const Records& records, std::size_t port, shop::batch::Clock::time_point) {
  if (told_.size() < records.size()) told_.resize(records.size());
  told_[port] = {};
  Push(Progress(Update::Kind::kProgress, records, port));
}

void UpdateQueue::Message(const Records&, std::size_t port, const std::string& text, shop::batch::Clock::time_point) {
  Update u;
  u.kind = Update::Kind::kMessage;
  u.port = port;
  u.text = text;
  Push(std::move(u));
}

void UpdateQueue::Changed(const Records& records, std::size_t port, shop::batch::Clock::time_point) {
  // A report line comes for every packet; the window needs a new figure only when the bytes moved on by a
  // percent, or the radio became known.
  if (told_.size() < records.size()) told_.resize(records.size());
  const shop::batch::PortRecord& r = records[port];
  const Told now{r.total == 0 ? 0 : r.done * 100 / r.total, r.total != 0, !r.radio.serial.empty()};
  if (told_[port] == now) return;
  told_[port] = now;
  Push(Progress(Update::Kind::kProgress, records, port));
}

void UpdateQueue::Tick(const Records&, shop::batch::Clock::time_point) {
  std::optional<std::string> workOrder;
  {
    std::lock_guard lock(mutex_);
    workOrder.swap(workOrder_);
  }
  if (workOrder && station_ != nullptr) station_->SetWorkOrder(*workOrder);
}

void UpdateQueue::LogWarning(const std::string& text) {
  Update u;
  u.kind = Update::Kind::kWarning;
  u.text = text;
  Push(std::move(u));
}

void UpdateQueue::SlotChanged(const Records& records, std::size_t port, const shop::batch::SlotStatus& status,
                              shop::batch::Clock::time_point) {
  Update u = Progress(Update::Kind::kSlot, records, port);
  u.status = status;
  Push(std::move(u));
}

void UpdateQueue::Counted(const Records&, const shop::batch::StationCount& count, shop::batch::Clock::time_point) {
  Update u;
  u.kind = Update::Kind::kCounted;
  u.count = count;
  Push(std::move(u));
}

void UpdateQueue::Recorded(const Records&, std::size_t port, const shop::log::ServiceRecord& record,
                           shop::batch::Clock::time_point) {
  Update u;
  u.kind = Update::Kind::kRecorded;
  u.port = port;
  u.record = record;
  Push(std::move(u));
}

StationRun::StationRun(shop::batch::StationSettings settings, ui::HWND window, ui::UINT message)
    : settings_(std::move(settings)), updates_(window, message) {}

StationRun::~StationRun() = default;

bool StationRun::Start() {
  if (!stop_.Ok()) return false;
  station_ = std::make_unique<shop::batch::Station>(prepared_, settings_, prepared_.records, updates_, stop_);
  updates_.Attach(station_.get());
  return ui::BeginThread(&StationRun::Thread, this);
}

ui::UINT StationRun::Thread(void* self) {
  auto* run = static_cast<StationRun*>(self);
  run->station_->Run();
  Update end;
  end.kind = Update::Kind::kEnded;
  run->updates_.Push(std::move(end));
  return 0;
}

}  // namespace station
