// What -v and --trace - show on standard error while a command talks to a radio. -v: each step of the
// conversation as the Write's stages tell it (the wake-up at each speed, the radio's identity, each erase,
// area sent with its records, check, restart and end), one indented line each under the progress's stage
// lines. --trace -: the wire trace's lines (cli/trace.h) on standard error instead of in a file.
#pragma once
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "link/link_tap.h"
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

// The wire trace on standard error, line for line as --trace FILE writes it.
class StandardErrorTrace final : public radio_link::LinkTap {
 public:
  explicit StandardErrorTrace(std::FILE* err) : err_(err) {}
  void Note(const std::string& text) { Line('#', text); }

  void OnOpened(const std::string& path) override;
  void OnClosed() override;
  void OnLineSettings(const std::string& settings) override;
  void OnSent(const std::uint8_t* plain, std::size_t n) override;
  void OnReceived(const std::uint8_t* plain, std::size_t got, std::size_t wanted, platform::SerialError error) override;

 private:
  void Line(char kind, const std::string& text);

  std::mutex mutex_;
  std::FILE* err_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace cli
