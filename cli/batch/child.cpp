// The child's side of a batch: its Write's events and ending as report lines.
#include "cli/batch/child.h"

namespace cli::batch {

ChildReport::ChildReport(int fd) : pipe_(fd) {}

void ChildReport::OnDevice(const std::string& path) { Send({"device", {path}}); }

void ChildReport::OnStage(update::Stage stage, const std::string& detail) {
  if (console_) SendNewBoxes(console_->Boxes());
  Send({"stage", {StageKey(stage), detail}});
}

void ChildReport::OnRadio(const update::RadioInfo& radio) {
  if (console_) SendNewBoxes(console_->Boxes());
  Send({"radio", {radio.model, radio.serial, radio.bootId, radio.version, std::to_string(radio.baud)}});
  // The question comes next, on this thread.
  if (answering_ && !expectedSerial_.empty() && radio.serial != expectedSerial_) {
    answering_->AnswerConfirmations(ui::IDCANCEL);
  }
}

void ChildReport::OnProgress(std::uint64_t done, std::uint64_t total) {
  Send({"progress", {std::to_string(done), std::to_string(total)}});
}

void ChildReport::Ended(const std::vector<ui::ShownBox>& boxes, const std::optional<update::WriteOutcome>& outcome) {
  SendNewBoxes(boxes);
  if (outcome) {
    Send({"outcome", {std::to_string(outcome->result), outcome->succeeded ? "1" : "0", outcome->cause}});
  }
}

// Boxes come on the thread that runs the Write, as do stages and the radio: no lock is needed for the count.
void ChildReport::SendNewBoxes(const std::vector<ui::ShownBox>& boxes) {
  // The version question is answered by the batch's --yes, never asked: the parent would repeat it for
  // every radio and attempt, so it stays here.
  for (; boxesSent_ < boxes.size(); ++boxesSent_) {
    if ((boxes[boxesSent_].type & 0x0Fu) == ui::MB_OKCANCEL) continue;
    Send({"box", {boxes[boxesSent_].caption, boxes[boxesSent_].text}});
  }
}

void ChildReport::Exit(int status) { Send({"exit", {std::to_string(status)}}); }

void ChildReport::Send(const ReportLine& line) {
  const std::string text = EncodeLine(line);
  std::lock_guard<std::mutex> lock(mutex_);
  pipe_.WriteAll(text);
}

}  // namespace cli::batch
