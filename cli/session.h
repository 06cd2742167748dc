// What hlx520-flash puts around the main dialog when it talks to a radio (write, identify): the dialog run
// on the console as an operator would run it, the progress renderer, the wire trace and the stop signals;
// and what it prints when the dialog has ended: the cause or stop line, and the trace's closing line.
#pragma once
#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>

#include "cli/progress.h"
#include "cli/signals.h"
#include "cli/steps.h"
#include "cli/trace.h"
#include "cli/usage.h"
#include "ui/console/console_backend.h"

class CZR7081_UpdaterDlg;

namespace cli {

// --trace's value that sends the trace to standard error.
inline constexpr char kTraceToStandardError[] = "-";

// The options of every command that talks to a radio.
struct SessionOptions {
  bool quiet = false;
  bool verbose = false;  // -v: each step of the conversation on standard error
  std::string trace;     // a file, or kTraceToStandardError
  bool yes = false;  // --yes answers the version question: one line says what is written over what instead
  bool inStation = false;  // a station's write: a failed radio is written again once put back on its slot
};
struct RadioOptions {
  std::string port;
  std::string file;
  bool useOwnFile = false;
  bool plain = false;
  int stopBits = 2;
  SessionOptions session;
  std::string logPath;  // the service log this command appends to, checked as an output like --trace
  bool boxesReported = false;  // a batch child: its boxes go to the parent on the report pipe, not to stderr
};

// identify's options: the radio's, and how it reports.
struct IdentifyOptions {
  RadioOptions radio;
  bool json = false;
  bool quickWake = false;  // one wake-up read per speed, for a station's look at an empty slot
};
// --port (unless the command adds its own), --file, --plain, --stop-bits, --quiet and --trace, whose words
// say whether it names a file or a folder here.
void AddRadioOptions(CLI::App& command, RadioOptions& options, bool withPort = true,
                     const OptionWords& trace = words::kTrace);
// -v, for a command on one radio: its steps come with --quiet too, which leaves out only the progress.
void AddVerboseOption(CLI::App& command, RadioOptions& options);

// How a command's work on the radio ended, for the status and the cause line.
struct RadioEnd {
  int result = 0;
  bool succeeded = false;
  bool interrupted = false;
  std::string cause;
  bool erased = false;  // an erase had begun
};

// What a failure of `command` (write, identify) left the radio in and what to do about it, once the loader
// was reached; empty before it, after a success, a cancel or an interrupt (whose stop line says it already).
// In a station the same write comes by taking the radio off its slot and putting it back.
std::string WhatNowLine(const RadioEnd& end, const std::string& command, bool inStation = false);

// Says on standard error that a designer's file cannot be read at all (it is missing, no regular file, or
// refused to this user), before anything else is said of it; false when it can be opened.
bool SayUnreadableFile(const std::string& path);

// A whole command on the radio: resolves --port, runs the dialog on the console with the progress, the trace
// and the stop signals around it, and `work` once the dialog is up with the port chosen; then prints the
// cause line and returns the exit status.
int RunOnRadio(const RadioOptions& options, const std::string& command,
               const std::function<RadioEnd(CZR7081_UpdaterDlg&, ui::ConsoleBackend&)>& work);

// The cause line's text: a radio that never answered also points to hlx520-flash doctor --port <port>.
std::string WithDoctorPointer(const RadioEnd& end, const std::string& port);

// The exit status of a write or identify that ended so.
int ExitStatusOf(int result, bool succeeded, bool interrupted);

// Loads the designer's own file the way the Special Settings flow does after "Set".
bool LoadOwnFile(CZR7081_UpdaterDlg& dlg, const std::string& path);

// Runs the dialog on the console: start-up and port search, then `work` once it is up, then its end. With
// ownFile set, that file replaces the embedded image first. Returns whether the image was valid; `work`
// runs only then.
bool RunDialog(ui::ConsoleBackend& console, CZR7081_UpdaterDlg& dlg, const std::string* ownFile,
               const std::function<void()>& work);

class RadioSession {
 public:
  // `command` and the port's number name the run in the trace.
  RadioSession(const SessionOptions& options, int port, const std::string& command);
  ~RadioSession();
  RadioSession(const RadioSession&) = delete;
  RadioSession& operator=(const RadioSession&) = delete;

  // False when the trace file cannot be written (the message is printed).
  bool Ok() const { return ok_; }
  // Wires the dialog and the console: the observer, the stop signals, the question's interrupt, the tap.
  void Attach(CZR7081_UpdaterDlg& dialog, ui::ConsoleBackend& console);
  // After the dialog has ended: unwires it, prints the cause line of a failure and what now on standard
  // error and closes the trace with the status, which it returns.
  int Conclude(const RadioEnd& end);

 private:
  void Detach();

  bool ok_ = true;
  std::string command_;
  bool yes_ = false;
  bool inStation_ = false;
  std::string port_;
  ProgressRenderer progress_;
  std::unique_ptr<WireTrace> trace_;  // a file's, or standard error's with --trace -
  bool verbose_ = false;
  std::unique_ptr<StepPrinter> steps_;
  StopSignals signals_;
  bool attached_ = false;
};

}  // namespace cli
