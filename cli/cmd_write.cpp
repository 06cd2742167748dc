// hlx520-flash write: runs the updater's main dialog on the terminal as an operator would: start-up and
// port search, the port chosen, "&Write" pressed, the question answered, the dialog ended. Every box goes
// to standard error as "<caption>: <text>"; the exit status tells scripts how the Write ended. Keep both
// exact: scripts rely on them.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/main_dialog.h"
#include "cli/commands.h"
#include "link/radio_com.h"
#include "platform/device_holders.h"
#include "platform/owning_group.h"
#include "platform/port_map.h"
#include "platform/serial_error.h"
#include "ui/console/console_backend.h"

namespace cli {
namespace {

constexpr int kExitPortOpen = 11;
constexpr int kExitSync = 12;
constexpr int kExitModel = 13;
constexpr int kExitResponse = 14;
constexpr int kExitPortClose = 15;
constexpr int kExitFailedWithoutCode = 16;
constexpr int kExitCanceled = 17;
constexpr int kMaxPortNumber = 255;

struct WriteOptions {
  std::string port;
  std::string file;
  bool yes = false;
  bool plain = false;
  int stopBits = 2;
  bool useOwnFile = false;
};

int ExitStatusOf(const update::WriteOutcome& outcome) {
  if (outcome.succeeded) return kExitOk;
  switch (outcome.result) {
    case ERR_PORT_OPEN: return kExitPortOpen;
    case ERR_SYNC: return kExitSync;
    case ERR_MODEL: return kExitModel;
    case ERR_RESPONSE: return kExitResponse;
    case ERR_PORT_CLOSE: return kExitPortClose;
    case ERR_CANCELED: return kExitCanceled;
    default: return kExitFailedWithoutCode;
  }
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() <= 3 && s.find_first_not_of("0123456789") == std::string::npos;
}

// The COM number for --port: a number as the window lists it, or a device path pinned to its own number
// (or to the first free one, so that the port search can find it).
int ResolvePort(const std::string& port) {
  if (AllDigits(port)) {
    const int n = std::stoi(port);
    return n >= 1 && n <= kMaxPortNumber ? n : 0;
  }
  int n = platform::PortMap().NumberOf(port);
  for (int k = 1; n == 0 && k <= kMaxPortNumber; ++k) {
    if (platform::PortPath(k).empty()) n = k;
  }
  if (n != 0) platform::PinPort(n, port);
  return n;
}

// Programs that have `path` open, as "name (pid N)".
std::string Holders(const std::string& path) {
  std::string holders;
  for (const platform::Holder& h : platform::FindHolders(path)) {
    holders += (holders.empty() ? "" : ", ") + h.name + " (pid " + std::to_string(h.pid) + ")";
  }
  return holders;
}

// The operating system's cause of a port that could not be opened, on one more line.
void ReportOpenCause() {
  const CRadioCom& link = TheLink();
  const std::string& path = link.LastPath();
  switch (link.LastOpenError()) {
    case platform::SerialError::kBusy: {
      const std::string holders = Holders(path);
      std::fprintf(stderr, "hlx520-flash: %s is busy: held by %s\n", path.c_str(),
                   holders.empty() ? "another program" : holders.c_str());
      break;
    }
    case platform::SerialError::kDenied: {
      const std::string group = platform::OwningGroup(path).value_or("dialout");
      std::fprintf(stderr, "hlx520-flash: permission denied on %s: join the group %s (usermod -aG %s $USER) and log in again\n",
                   path.c_str(), group.c_str(), group.c_str());
      break;
    }
    case platform::SerialError::kNotFound:
      std::fprintf(stderr, "hlx520-flash: no such device: %s\n", path.empty() ? "(no device has this COM number)" : path.c_str());
      break;
    default:
      break;
  }
}

// Loads the designer's own file the way the Special Settings flow does after "Set".
bool LoadOwnFile(CZR7081_UpdaterDlg& dlg, const std::string& path) {
  LinkSettings settings = dlg.m_settings;
  settings.useOwnFile = 1;
  settings.ownFilePath = path;
  return dlg.TakeSettings(settings);
}

int RunWrite(const WriteOptions& options) {
  const int port = ResolvePort(options.port);
  if (port == 0) {
    std::fprintf(stderr, "hlx520-flash: --port takes a COM number from 1 to %d or a device path\n", kMaxPortNumber);
    return kExitUsage;
  }
  ui::ConsoleBackend console(stdin, stderr);
  ui::ScopedBackend useConsole(console);
  if (options.yes) console.AnswerConfirmations(ui::IDOK);

  CZR7081_UpdaterDlg dlg;
  bool imageValid = true;
  std::optional<update::WriteOutcome> outcome;
  console.QueueAction([&](ui::HWND) {
    // The designer's own file replaces the embedded image, so an updater built without a valid embedded
    // image can still write it, as Special Settings would.
    imageValid = options.useOwnFile ? LoadOwnFile(dlg, options.file) : dlg.ImageValid();
    if (!imageValid) {
      dlg.EndDialog(ui::IDCANCEL);
      return;
    }
    dlg.m_settings.plainLink = options.plain ? 1 : 0;
    dlg.m_settings.stopBits = options.stopBits;
    // The port the operator would pick in the list, or one the search did not list (busy, refused,
    // absent), so that the Write reports why it cannot be opened.
    TheLink().SelectPort(port);
    outcome = dlg.Write();
  });
  console.QueueAction([&](ui::HWND) { dlg.EndDialog(ui::IDOK); });
  dlg.DoModal();
  ui::WaitForThreads();
  TheLink().SetOpen(0);

  if (!imageValid) return kExitInvalidImage;
  if (!outcome) return kExitFailedWithoutCode;
  if (!outcome->succeeded && outcome->result == ERR_PORT_OPEN) ReportOpenCause();
  return ExitStatusOf(*outcome);
}

}  // namespace

void RegisterWrite(CLI::App& app, int& status) {
  auto options = std::make_shared<WriteOptions>();
  CLI::App* cmd = app.add_subcommand("write", "Write the firmware into the radio as the updater's \"&Write\" does");
  cmd->add_option("--port", options->port, "COM number as the updater lists it, or a device path")->required();
  CLI::Option* file =
      cmd->add_option("--file", options->file, "The designer's own firmware file (S-record or Intel HEX)");
  cmd->add_flag("--yes", options->yes, "Answer the version question with OK instead of asking");
  cmd->add_flag("--plain", options->plain, "Unencrypted communication");
  cmd->add_option("--stop-bits", options->stopBits, "Stop bits after SYN")->check(CLI::IsMember({1, 2}));
  cmd->callback([options, file, &status] {
    options->useOwnFile = file->count() > 0;
    status = RunWrite(*options);
  });
}

}  // namespace cli
