#include "cli/steps.h"

#include <numeric>

#include "app/main_dialog.h"
#include "cli/progress.h"
#include "cli/shop_names.h"

namespace cli {

std::string StepLine(update::Stage stage, const std::string& detail, std::size_t records, std::uint64_t bytes) {
  const std::string sent = std::to_string(records) + " records, " + std::to_string(bytes) + " bytes";
  switch (stage) {
    case update::Stage::kConnecting: return detail.empty() ? "" : "wake-up at " + detail + " baud";
    case update::Stage::kIdentified: return {};  // the identity's own step (OnRadio) says it all
    case update::Stage::kConfirming: return "version question";
    case update::Stage::kErasing: return "erase " + detail;
    case update::Stage::kWritingLow:
    case update::Stage::kWritingMid:
    case update::Stage::kWritingHigh: return "send " + detail + ": " + sent;
    case update::Stage::kChecking: return "check " + detail;
    case update::Stage::kRestarting: return "restart: the radio starts its boot loader again";
    case update::Stage::kEnding: return "end: the boot loader ends its work";
    case update::Stage::kClosing: return "close the port";
  }
  return {};
}

std::string IdentityStep(const update::RadioInfo& radio) {
  const auto shown = [](const std::string& text) { return text.empty() ? std::string("(none)") : text; };
  return "answered" + (radio.baud != 0 ? " at " + std::to_string(radio.baud) + " baud" : std::string()) + ": model " +
         shown(radio.model) + ", serial " + shown(radio.serial) + ", boot identity " + shown(radio.bootId) +
         ", version " + shown(radio.version);
}

StepPrinter::StepPrinter(std::FILE* err, ProgressRenderer& next, const CZR7081_UpdaterDlg& dialog)
    : err_(err), next_(next), dialog_(dialog) {}

void StepPrinter::Print(const std::string& step) {
  if (step.empty()) return;
  next_.EndLine();
  std::fprintf(err_, "  %s\n", step.c_str());
  std::fflush(err_);
}

void StepPrinter::OnStage(update::Stage stage, const std::string& detail) {
  const std::lock_guard<std::mutex> lock(mutex_);
  next_.OnStage(stage, detail);
  const firmware::RecordList* area = stage == update::Stage::kWritingLow   ? &dialog_.m_lowArea
                                     : stage == update::Stage::kWritingMid ? &dialog_.m_midArea
                                     : stage == update::Stage::kWritingHigh ? &dialog_.m_highArea
                                                                            : nullptr;
  const std::uint64_t bytes = area == nullptr ? 0
                                              : std::accumulate(area->begin(), area->end(), std::uint64_t{0},
                                                                [](std::uint64_t sum, const firmware::FirmwareRecord& r) {
                                                                  return sum + static_cast<std::uint64_t>(r.count);
                                                                });
  Print(StepLine(stage, detail, area == nullptr ? 0 : area->size(), bytes));
}

void StepPrinter::OnRadio(const update::RadioInfo& radio) {
  const std::lock_guard<std::mutex> lock(mutex_);
  next_.OnRadio(radio);
  Print(IdentityStep(radio));
}

void StepPrinter::OnProgress(std::uint64_t done, std::uint64_t total) {
  const std::lock_guard<std::mutex> lock(mutex_);
  next_.OnProgress(done, total);
}

}  // namespace cli
