// The child's side of a batch: a single-port write that also reports to its parent on an inherited pipe
// (hlx520-flash write --report-fd N). It relays the Write's events as they come, then the boxes shown,
// the outcome and the exit status; the parent draws the view, keeps the record and writes the summary.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/shop_names.h"
#include "shop/batch/protocol.h"
#include "shop/batch/report_pipe.h"
#include "ui/console/console_backend.h"
#include "update/write_observer.h"
#include "update/write_outcome.h"

namespace cli::batch {

class ChildReport : public update::WriteObserver {
 public:
  // Takes the descriptor over. A parent that has gone away costs the child nothing: failed sends are
  // dropped, so the Write in progress is never broken off by its report.
  explicit ChildReport(int fd);

  // The console whose boxes are relayed: each goes out before the Write's next event, on the same pipe, as
  // the child prints none of them itself, so the parent tells boxes and stages in the order they came.
  void Follow(const ui::ConsoleBackend* console) { console_ = console; }
  // A retry's radio must have this serial: another radio's version question is answered with Cancel, so
  // nothing of it is erased. Empty for a first attempt, which takes the radio that answers.
  void Expect(const std::string& serial, ui::ConsoleBackend* console) {
    expectedSerial_ = serial;
    answering_ = console;
  }

  // The device this child opens, as it resolved its --port value when it started.
  void OnDevice(const std::string& path);
  void OnStage(update::Stage stage, const std::string& detail) override;
  void OnRadio(const update::RadioInfo& radio) override;
  // May come from the transfer worker; lines are sent whole, one write each.
  void OnProgress(std::uint64_t done, std::uint64_t total) override;

  // The boxes the Write showed and how it ended, once the dialog has closed.
  void Ended(const std::vector<ui::ShownBox>& boxes, const std::optional<update::WriteOutcome>& outcome);
  void Exit(int status);

 private:
  void Send(const ReportLine& line);
  void SendNewBoxes(const std::vector<ui::ShownBox>& boxes);

  const ui::ConsoleBackend* console_ = nullptr;
  std::string expectedSerial_;
  ui::ConsoleBackend* answering_ = nullptr;
  std::size_t boxesSent_ = 0;

  ReportPipe pipe_;
  std::mutex mutex_;
};

}  // namespace cli::batch
