// What a Write tells a front end while it runs: the stage it has reached, the radio it found and how far the
// flash work has come. The window shows none of it; the command line renders it. A Write without an
// observer behaves exactly as one with, and an observer never changes a step's outcome.
//
// Threads: OnStage and OnRadio come on the thread that runs the Write (the dialog's UI thread); OnProgress
// comes on the transfer worker's thread while an area is sent. The calls never overlap (the UI thread waits
// for the worker), but they do come from two threads, so an observer that keeps state between calls guards
// it with a lock. A callback must return promptly: the worker sends its next record only after it returns.
#pragma once
#include <cstdint>
#include <string>

namespace update {

enum class Stage {
  kConnecting,   // opening the port, the speed hunt and the wake-up
  kIdentified,   // the radio's identification, boot identity and version are known
  kConfirming,   // the version question is open
  kErasing,
  kWritingLow,
  kWritingMid,
  kWritingHigh,
  kChecking,     // the area checks
  kRestarting,   // the pauses and new synchronisations between the phases of a full update
  kEnding,       // the end command that closes the loader's work
  kClosing,      // the Write is over and the port is being closed; its closing message follows
};

// The radio as the Write found it; fields are empty until they are known. OnRadio comes once per Write: as
// soon as the version is read (before the question), or at the end of a Write that read the identification
// but failed before the version.
struct RadioInfo {
  std::string model;        // the identification's model text, printable characters only
  std::string serial;       // identification bytes 32 to 43: text when printable ASCII, else uppercase hex
  std::string bootId;       // the boot identity as text, or empty when the radio did not answer
  std::string version;      // the version the radio holds before the Write, "No Data" when it holds none
  std::uint32_t baud = 0;   // the speed at which the radio answered the wake-up
};

class WriteObserver {
 public:
  virtual ~WriteObserver() = default;
  // detail is a short text for the stage, possibly empty: the speed being tried for kConnecting ("9600"),
  // the area for the flash stages ("middle and high areas", "low area"), the model for kIdentified.
  virtual void OnStage(Stage stage, const std::string& detail) = 0;
  virtual void OnRadio(const RadioInfo& radio) = 0;
  // Data bytes acknowledged so far over the whole job and the job's total; done never goes back within
  // one Write.
  virtual void OnProgress(std::uint64_t done, std::uint64_t total) = 0;
};

}  // namespace update
