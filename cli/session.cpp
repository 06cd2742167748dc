#include "cli/session.h"

#include <cstdio>
#include <optional>

#include "app/main_dialog.h"
#include "cli/commands.h"
#include "cli/shop_names.h"
#include "shop/outputs.h"
#include "shop/port_option.h"
#include "shop/port_os.h"
#include "firmware/diagnosis.h"
#include "firmware/image_title.h"
#include "firmware/regular_file.h"
#include "link/radio_com.h"
#include "platform/port_map.h"
#include "ui/console/console_input.h"
#include "update/write_texts.h"

namespace cli {

void AddRadioOptions(CLI::App& command, RadioOptions& options, bool withPort, const OptionWords& trace) {
  if (withPort) AddOption(command, words::kPort, options.port)->required();
  AddOption(command, words::kFile, options.file)->each([&options](const std::string&) { options.useOwnFile = true; });
  AddFlag(command, words::kPlain, options.plain);
  AddOption(command, words::kStopBits, options.stopBits)->check(InRange(1, 2));
  AddFlag(command, words::kQuiet, options.session.quiet);
  AddOption(command, trace, options.session.trace);
}

void AddVerboseOption(CLI::App& command, RadioOptions& options) { AddFlag(command, words::kVerbose, options.session.verbose); }

int RunOnRadio(const RadioOptions& options, const std::string& command,
               const std::function<RadioEnd(CZR7081_UpdaterDlg&, ui::ConsoleBackend&)>& work) {
  // The one look at the machine's ports: from here on the number leads to the device chosen now.
  const ChosenPort chosen = ChoosePort(options.port);
  if (!chosen.refusal.empty()) {
    std::fprintf(stderr, "hlx520-flash: %s\n", chosen.refusal.c_str());
    return kExitUsage;
  }
  // The kernel's console opens like any port, but a wake-up there would go into the console: refused before
  // the port is opened at all.
  if (const std::string console = port_os::NotForRadioText(chosen.path); !console.empty()) {
    std::fprintf(stderr, "hlx520-flash: %s\n", console.c_str());
    return kExitPortOpen;
  }
  const int port = chosen.number;
  const bool traceToFile = options.session.trace != kTraceToStandardError;
  const std::string problem = OutputsProblem({{"--trace", traceToFile ? options.session.trace : ""}, {"--log", options.logPath, false, true}},
                                             {{"--file", options.useOwnFile ? options.file : ""},
                                              {"--port", chosen.path}});
  if (!problem.empty()) {
    std::fprintf(stderr, "hlx520-flash: %s\n", problem.c_str());
    return kExitUsage;
  }
  // Nobody could answer the version question: refused before the port is opened, so no radio is touched.
  if (command == "write" && !options.session.yes && !ui::console_input::IsTerminal(stdin)) {
    std::fprintf(stderr, "hlx520-flash: the question needs a terminal or --yes: standard input is not a terminal\n");
    return kExitUsage;
  }
  // A file that cannot be read is said to be so first; the window's box that follows blames its contents.
  const bool unreadable = options.useOwnFile && SayUnreadableFile(options.file);
  ui::ConsoleBackend console(stdin, options.boxesReported ? nullptr : stderr);
  ui::ScopedBackend useConsole(console);
  CZR7081_UpdaterDlg dlg;
  dlg.SkipPortSearch();  // only the port given is opened
  RadioSession session(options.session, port, command);
  if (!session.Ok()) return kExitUsage;

  std::optional<RadioEnd> end;
  const bool imageValid = RunDialog(console, dlg, options.useOwnFile ? &options.file : nullptr, [&] {
    dlg.m_settings.plainLink = options.plain ? 1 : 0;
    dlg.m_settings.stopBits = options.stopBits;
    // The port given, as the operator would pick it in the list; one that cannot be opened (busy, refused,
    // absent) makes the command report why.
    radio_link::TheLink().SelectPort(port);
    session.Attach(dlg, console);
    end = work(dlg, console);
  });
  if (!imageValid) {
    if (options.useOwnFile && !unreadable) ReportFileProblem(options.file, dlg.ImageProblem());
    return kExitInvalidImage;
  }
  if (!end) return kExitFailedWithoutCode;
  RadioEnd concluded = *end;
  concluded.cause = WithDoctorPointer(*end, options.port);
  return session.Conclude(concluded);
}

std::string WithDoctorPointer(const RadioEnd& end, const std::string& port) {
  // A radio that answers at no speed is most often a cable, driver or system problem, which the doctor names.
  const bool noAnswer = !end.succeeded && !end.interrupted && end.result == radio_link::ERR_SYNC &&
                        end.cause.rfind("no SYN at any speed", 0) == 0;
  return noAnswer ? end.cause + "; look for the cause with hlx520-flash doctor --port " + port : end.cause;
}

void ReportFileProblem(const std::string& path, const std::string& problem) {
  std::fflush(stdout);
  if (!problem.empty()) {
    std::fprintf(stderr, "hlx520-flash: cannot read %s: %s\n", path.c_str(), problem.c_str());
    return;
  }
  // The box said only that the file is not valid; the file is read once more to say where and why.
  const firmware::Diagnosis diagnosis = firmware::DiagnoseFile(path);
  if (diagnosis.valid) return;
  std::fprintf(stderr, "hlx520-flash: %s\n", firmware::DiagnosisText(path, diagnosis).c_str());
}

bool SayUnreadableFile(const std::string& path) {
  std::string problem;
  if (firmware::RegularFile::Open(path, problem)) return false;
  std::fflush(stdout);
  std::fprintf(stderr, "hlx520-flash: cannot read %s: %s\n", path.c_str(), problem.c_str());
  return true;
}

// Success comes first and an interrupt second: a stop request that came too late to prevent
// success still gives kExitOk, and an interrupted run gives kExitCanceled whatever its result
// code.
int ExitStatusOf(int result, bool succeeded, bool interrupted) {
  if (succeeded) return kExitOk;
  if (interrupted) return kExitCanceled;
  switch (result) {
    case radio_link::ERR_PORT_OPEN: return kExitPortOpen;
    case radio_link::ERR_SYNC: return kExitSync;
    case radio_link::ERR_MODEL: return kExitModel;
    case radio_link::ERR_RESPONSE: return kExitResponse;
    case radio_link::ERR_PORT_CLOSE: return kExitPortClose;
    case radio_link::ERR_CANCELED: return kExitCanceled;
    default: return kExitFailedWithoutCode;
  }
}

bool LoadOwnFile(CZR7081_UpdaterDlg& dlg, const std::string& path) {
  // Works on a copy, so the dialog gets the new path through TakeSettings, whose answer RunDialog
  // takes as the image's validity.
  LinkSettings settings = dlg.m_settings;
  settings.useOwnFile = 1;
  settings.ownFilePath = path;
  return dlg.TakeSettings(settings);
}

bool RunDialog(ui::ConsoleBackend& console, CZR7081_UpdaterDlg& dlg, const std::string* ownFile,
               const std::function<void()>& work) {
  bool imageValid = true;
  // Both actions are queued before DoModal, which returns only once the dialog is ended. They hold
  // references to locals of this function, so they must run before it returns. The second one
  // closes the dialog when the work is done.
  console.QueueAction([&](ui::HWND) {
    // The designer's own file replaces the embedded image, so an updater built without a valid embedded
    // image can still use it, as Special Settings would.
    imageValid = ownFile != nullptr ? LoadOwnFile(dlg, *ownFile) : dlg.ImageValid();
    if (!imageValid) {
      dlg.EndDialog(ui::IDCANCEL);
      return;
    }
    work();
  });
  console.QueueAction([&](ui::HWND) { dlg.EndDialog(ui::IDOK); });
  dlg.DoModal();
  // Threads are waited for before the link is closed, so that a transfer still running does not
  // lose the port under it.
  ui::WaitForThreads();
  radio_link::TheLink().SetOpen(0);
  return imageValid;
}

namespace {
std::string PortName(int port) {
  const std::string path = platform::PortPath(port);
  return path.empty() ? "COM" + std::to_string(port) : path;
}

// The bar redrawn in place would be torn by trace lines on the same terminal: they get plain lines instead.
ProgressRenderer::Mode ProgressMode(const SessionOptions& options) {
  const ProgressRenderer::Mode mode = ProgressRenderer::ModeFor(stderr, options.quiet);
  return options.trace == kTraceToStandardError && mode == ProgressRenderer::Mode::kTerminal
             ? ProgressRenderer::Mode::kLines
             : mode;
}
}  // namespace

RadioSession::RadioSession(const SessionOptions& options, int port, const std::string& command)
    : command_(command),
      yes_(options.yes),
      inStation_(options.inStation),
      port_(PortName(port)),
      progress_(stderr, ProgressMode(options), port_),
      verbose_(options.verbose) {
  if (options.trace.empty()) return;
  if (options.trace == kTraceToStandardError) {
    trace_ = std::make_unique<WireTrace>(stderr);
    trace_->Note("hlx520-flash " + command + " on " + port_);
    return;
  }
  trace_ = std::make_unique<WireTrace>(options.trace);
  if (!trace_->Ok()) {
    std::fprintf(stderr, "hlx520-flash: cannot write the trace %s: %s\n", options.trace.c_str(),
                 trace_->Error().c_str());
    ok_ = false;
    return;
  }
  trace_->OnWriteFailure([path = options.trace](const std::string& reason) {
    std::fprintf(stderr, "hlx520-flash: cannot write the trace %s: %s\n",
                 path.c_str(), reason.c_str());
  });
  trace_->Note("hlx520-flash " + command + " on " + port_);
}

RadioSession::~RadioSession() { Detach(); }

void RadioSession::Attach(CZR7081_UpdaterDlg& dialog, ui::ConsoleBackend& console) {
  if (verbose_) steps_ = std::make_unique<StepPrinter>(stderr, progress_, dialog);
  dialog.SetObserver(steps_ ? static_cast<update::WriteObserver*>(steps_.get()) : &progress_);
  signals_.Watch(&dialog);
  console.SetInterruptFd(signals_.WakeFd());
  console.SetProgressDrawing(false);  // the renderer draws the job's bar
  if (yes_) {
    console.SetPresetQuestionsShown(false);
    progress_.SayVersionAnswer(firmware::VersionText(dialog.m_imageVersion));
  }
  if (trace_) radio_link::TheLink().SetTap(trace_.get());
  attached_ = true;
}

// Conclude and the destructor both come here; attached_ makes the second call do nothing, and the
// destructor covers the ways out that skip Conclude.
void RadioSession::Detach() {
  if (!attached_) return;
  signals_.Watch(nullptr);
  radio_link::TheLink().SetTap(nullptr);
  attached_ = false;
}

std::string WhatNowLine(const RadioEnd& end, const std::string& command, bool inStation) {
  if (end.succeeded || end.interrupted) return {};
  const std::string again = inStation ? "take it off its slot and put it back, and it is written again"
                                      : "run the same " + command + " again";
  if (end.erased) {
    // The closing failed after every area was checked and the loader's work ended: nothing waits for a write.
    if (end.result == radio_link::ERR_PORT_CLOSE) return {};
    if (end.cause == update::kLowAreaChangedCause) {
      return "the radio is waiting in its boot loader with its low area unlike the image - run the same " + command +
             " with --full";
    }
    return "the radio is waiting in its boot loader with its firmware partly erased - " + again;
  }
  switch (end.result) {
    case radio_link::ERR_MODEL:
      // identify refuses only after it has let the loader go (0x45): the radio is as it was.
      if (command == "identify") return {};
      return "the radio is waiting in its boot loader and keeps its firmware - write it with an image for its model";
    case radio_link::ERR_RESPONSE:
    case radio_link::ERR_NONE:
      return "the radio is waiting in its boot loader and keeps its firmware - " + again;
    default:  // the port did not open, the loader did not answer, the operator cancelled
      return {};
  }
}

int RadioSession::Conclude(const RadioEnd& end) {
  Detach();
  progress_.EndLine();
  const int status = ExitStatusOf(end.result, end.succeeded, end.interrupted);
  const std::string cause = CauseText(end.result, end.succeeded, end.interrupted, end.cause);
  if (!cause.empty()) std::fprintf(stderr, "hlx520-flash: %s\n", cause.c_str());
  const std::string now = WhatNowLine(end, command_, inStation_);
  if (!now.empty()) std::fprintf(stderr, "hlx520-flash: %s\n", now.c_str());
  const std::string exit = "exit " + std::to_string(status) + (end.cause.empty() ? "" : ": " + end.cause);
  if (trace_) trace_->Note(exit);
  return status;
}

}  // namespace cli
