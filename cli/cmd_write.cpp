// hlx520-flash write: runs the updater's main dialog on the terminal as an operator would: start-up and
// port search, the port chosen, "&Write" pressed, the question answered, the dialog ended. Every box goes
// to standard error as "<caption>: <text>"; the exit status tells scripts how the Write ended. Keep both
// exact: scripts rely on them.
#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/main_dialog.h"
#include "cli/commands.h"
#include "link/radio_com.h"
#include "platform/port_map.h"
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
  bool full = false;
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

// Programs that have `path` open, as "name (pid N)", found through /proc/*/fd.
std::string Holders(const std::string& path) {
  char real[PATH_MAX];
  const std::string target = ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
  std::string holders;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (!proc) return holders;
  const std::string self = std::to_string(::getpid());
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    const std::string fdDir = "/proc/" + pid + "/fd";
    std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir(fdDir.c_str()), ::closedir);
    if (!fds) continue;
    bool holds = false;
    while (const dirent* fd = ::readdir(fds.get())) {
      char link[PATH_MAX];
      const ssize_t n = ::readlink((fdDir + "/" + fd->d_name).c_str(), link, sizeof link - 1);
      if (n > 0 && target == std::string(link, static_cast<std::size_t>(n))) holds = true;
    }
    if (!holds) continue;
    std::string name;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::getline(comm, name);
    holders += (holders.empty() ? "" : ", ") + name + " (pid " + pid + ")";
  }
  return holders;
}

std::string OwningGroup(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "dialout";
  const group* g = ::getgrgid(st.st_gid);
  return g != nullptr ? g->gr_name : std::to_string(st.st_gid);
}

// The operating system's cause of a port that could not be opened, on one more line.
void ReportOpenCause() {
  const CRadioCom& link = TheLink();
  const std::string& path = link.LastPath();
  switch (link.LastOpenError()) {
    case EBUSY: {
      const std::string holders = Holders(path);
      std::fprintf(stderr, "hlx520-flash: %s is busy: held by %s\n", path.c_str(),
                   holders.empty() ? "another program" : holders.c_str());
      break;
    }
    case EACCES:
    case EPERM: {
      const std::string group = OwningGroup(path);
      std::fprintf(stderr, "hlx520-flash: permission denied on %s: join the group %s (usermod -aG %s $USER) and log in again\n",
                   path.c_str(), group.c_str(), group.c_str());
      break;
    }
    case ENOENT:
    case ENODEV:
    case ENXIO:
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
    dlg.m_fullUpdateNext = options.full ? 1 : 0;
    // The port the operator would pick in the list, or one the search did not list (busy, refused,
    // absent), so that the Write reports why it cannot be opened.
    TheLink().SelectPort(port);
    outcome = dlg.Write();
  });
  console.QueueAction([&](ui::HWND) { dlg.EndDialog(ui::IDOK); });
  dlg.DoModal();
  ui::WaitForThreads();
  TheLink().SetOpen(0);

  if (!imageValid) {
    ReportFileProblem(options.file, dlg.ImageProblem());
    return kExitInvalidImage;
  }
  if (!outcome) return kExitFailedWithoutCode;
  if (!outcome->succeeded && outcome->result == ERR_PORT_OPEN) ReportOpenCause();
  if (!outcome->cause.empty()) std::fprintf(stderr, "hlx520-flash: %s\n", outcome->cause.c_str());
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
  cmd->add_flag("--full", options->full,
                "Rewrite the low area too (the full update), whatever the radio's boot identity says");
  cmd->callback([options, file, &status] {
    options->useOwnFile = file->count() > 0;
    status = RunWrite(*options);
  });
}

}  // namespace cli
