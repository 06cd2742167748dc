// What -v shows on standard error while a command talks to a radio: each step of the conversation as the
// Write's stages tell it (the wake-up at each speed, the radio's identity, each erase, area sent with its
// records, check, restart and end), one indented line each under the progress's stage lines.
#pragma once
#include <cstdio>
#include <mutex>
#include <string>

#include "update/write_observer.h"

class CZR7081_UpdaterDlg;

namespace cli {

class ProgressRenderer;

// The steps of a conversation, then the same events on to `next` (the progress). Counts come from the
// dialog's area lists, which hold the records a Write sends.
class StepPrinter final : public update::WriteObserver {
 public:
  StepPrinter(std::FILE* err, ProgressRenderer& next, const CZR7081_UpdaterDlg& dialog);

  void OnStage(update::Stage stage, const std::string& detail) override;
  void OnRadio(const update::RadioInfo& radio) override;
  void OnProgress(std::uint64_t done, std::uint64_t total) override;

 private:
  void Print(const std::string& step);

  std::mutex mutex_;  // a step is not printed into the middle of a progress line the worker draws
  std::FILE* err_;
  ProgressRenderer& next_;
  const CZR7081_UpdaterDlg& dialog_;
};

// The line of one step, empty for a stage that has none; `records` and `bytes` are the area's for the
// stages that send one.
std::string StepLine(update::Stage stage, const std::string& detail, std::size_t records, std::uint64_t bytes);
std::string IdentityStep(const update::RadioInfo& radio);

}  // namespace cli
