// An observer that keeps every event of a Write, and can act on one (a test asks for a stop there).
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "update/write_observer.h"

class RecordingObserver final : public update::WriteObserver {
 public:
  struct Progress {
    std::uint64_t done;
    std::uint64_t total;
  };

  // Called after every event is recorded: the stage events with their stage and detail, the progress
  // events with kWritingLow..kWritingHigh standing for "progress" and the detail empty.
  std::function<void(const std::string& event)> onEvent;

  void OnStage(update::Stage stage, const std::string& detail) override {
    Record(Name(stage) + (detail.empty() ? "" : " " + detail));
  }
  void OnRadio(const update::RadioInfo& radio) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      radios_.push_back(radio);
    }
    Record("radio");
  }
  void OnProgress(std::uint64_t done, std::uint64_t total) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      progress_.push_back({done, total});
    }
    Record("progress");
  }

  // The events in order, progress events folded into one "progress" per run of them.
  std::vector<std::string> Stages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> folded;
    for (const std::string& e : events_) {
      if (e == "progress" && !folded.empty() && folded.back() == "progress") continue;
      folded.push_back(e);
    }
    return folded;
  }
  std::vector<Progress> ProgressEvents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
  }
  std::vector<update::RadioInfo> Radios() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return radios_;
  }

  static std::string Name(update::Stage stage) {
    static const char* const kNames[] = {"connecting",  "identified",  "confirming",   "erasing",
                                         "writing-low", "writing-mid", "writing-high", "checking",
                                         "restarting",  "ending",      "closing"};
    return kNames[static_cast<int>(stage)];
  }

 private:
  void Record(std::string event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(event);
    }
    if (onEvent) onEvent(event);
  }

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<Progress> progress_;
  std::vector<update::RadioInfo> radios_;
};
