// A production bench that writes each radio as it is connected, until told to stop. Every slot (port) waits
// for a radio's boot loader to answer a quiet wake-up, writes it without a question, records it in the
// service log, says PASS or FAIL with the cause, and then waits for a radio with another serial; a radio
// still answering with the serial just handled is not written twice. A failed radio taken off its slot and
// put back is written once more. Each look and each write is a child process of its own, as in a batch, so a
// crash or a hang-up stays in its slot.
#pragma once
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "shop/batch/events.h"
#include "shop/batch/prepare.h"
#include "shop/batch/runner.h"

namespace shop::batch {

// What a slot is doing, for a front-end that shows it in words of its own.
enum class SlotState {
  kWaiting,      // no radio answers; the slot looks now and then
  kWriting,      // a write's child runs: connecting until the record shows progress
  kPassed,       // the last radio was written
  kFailed,       // the last radio was not
  kInterrupted,  // the last write was stopped
  kUnusable,     // the port cannot be used: why says so
};

struct SlotStatus {
  SlotState state = SlotState::kWaiting;
  std::string why;  // kUnusable: the look's cause line; kFailed: why the radio was not written
};

// The radios a station handled since it started, and each slot's share; a radio written more than once (a
// failed one put back) counts once, by how its last write ended, in the slot of that write.
struct StationCount {
  int written = 0;
  int failed = 0;
  int interrupted = 0;
  std::vector<int> writtenBySlot;
  std::vector<int> failedBySlot;
  bool stopping = false;  // the station is stopping: the count is final

  // "3 written, 1 failed", with ", 2 interrupted" when some were.
  std::string Text() const;
};

class StationEvents : public Events {
 public:
  virtual void SlotChanged(const Records& records, std::size_t port, const SlotStatus& status,
                           Clock::time_point now) = 0;
  virtual void Counted(const Records& records, const StationCount& count, Clock::time_point now) = 0;
  // The record of a radio the slot has done with, as it was appended to the service log.
  virtual void Recorded(const Records& records, std::size_t port, const log::ServiceRecord& record,
                        Clock::time_point now) = 0;
};

struct StationSettings {
  std::chrono::milliseconds interval{3000};  // between two looks for a radio on an empty slot
  std::string stationName;                   // recorded in each record; the host's name when empty
  std::string workOrder;                     // recorded in each record when not empty
  // The program each look and write runs: this program by default, as hlx520-flash runs itself; a window
  // runs the hlx520-flash beside it.
  std::vector<std::string> programs = ProgramPaths();
};

// Runs the slots of prepared until the stop source asks, and every child has ended.
class Station {
 public:
  Station(const Prepared& prepared, const StationSettings& settings, std::vector<PortRecord>& records,
          StationEvents& events, StopSource& stop);

  void Run();
  const StationCount& Count() const { return count_; }
  // The work order of the records from now on; takes effect with the next radio that ends.
  void SetWorkOrder(const std::string& workOrder) { settings_.workOrder = workOrder; }

 private:
  struct Slot {
    enum class Phase { kIdle, kLooking, kWriting };
    Phase phase = Phase::kIdle;
    Clock::time_point nextLook{};
    // The serial of the radio last written or tried ("" when it could not be read); a radio answering with
    // it is the same radio still connected, unless a look found the slot empty since.
    std::optional<std::string> last;
    bool lastWritten = false;
    bool lastLeft = false;  // a look found no radio since the last one was handled: it was taken off
    bool toldStillThere = false;
    bool portUnusable = false;  // the last look could not open the port
    SlotStatus status;
  };

  void LookWhereDue();
  std::vector<std::string> LookArgs(const PortRecord& r) const;
  void Idle(std::size_t port);
  void Unusable(std::size_t port);
  void Looked(std::size_t port, const ProcessEnd& end);
  void StartWrite(std::size_t port);
  void Written(std::size_t port);
  void Settled(std::size_t port, const PortRecord& r);
  void Say(std::size_t port, const std::string& text);
  void SetStatus(std::size_t port, SlotState state, const std::string& why = "");
  void Count(std::size_t port, const PortRecord& r);
  void Counted();

  const Prepared& p_;
  StationSettings settings_;
  std::vector<PortRecord>& records_;
  StationEvents& events_;
  ChildLoop loop_;
  std::vector<Slot> slots_;
  StationCount count_;
  // How each radio counted so far, by its serial: the slot and the end of its last write.
  struct Counting {
    std::size_t port = 0;
    Verdict verdict = Verdict::kRunning;
  };
  std::map<std::string, Counting> counted_;
  int unread_ = 0;  // radios whose serial was never read, each counted on its own
};

}  // namespace shop::batch
