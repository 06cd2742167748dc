// hlx520-flash identify: reads what a radio says about itself without changing it: synchronises, reads the
// identification, the boot identity and the version, then lets the loader go as a Cancel does (0x45) and
// closes the port. Nothing is erased or written. Prints one "name: value" line per fact on standard output
// (or, with --json, one JSON object); a failure prints the updater's message and a cause line and exits with
// the status a write would. A radio the image would refuse exits as a write's wrong model does.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/main_dialog.h"
#include "cli/commands.h"
#include "cli/shop_names.h"
#include "shop/json_text.h"
#include "shop/port_option.h"
#include "cli/session.h"
#include "cli/usage.h"
#include "firmware/image_title.h"
#include "common/printable.h"
#include "link/radio_com.h"
#include "platform/port_map.h"

namespace cli {
namespace {

// How update::BootIdText names an identity of 0xFF bytes alone: no identity, null in the JSON.
constexpr std::string_view kBlankBootId = "(blank)";

void PrintRadio(const update::IdentifyOutcome& outcome) {
  const update::RadioInfo& radio = outcome.radio;
  // What the radio sent goes to the terminal without its control characters.
  const auto shown = [](const std::string& text) { return common::Printable(text); };
  std::printf("model: %s\n", shown(radio.model).c_str());
  std::printf("serial: %s\n", shown(radio.serial).c_str());
  std::printf("boot-id: %s\n", radio.bootId.empty() ? "(no answer)" : shown(radio.bootId).c_str());
  std::printf("version: %s\n", !outcome.versionHeld ? "(none)" : shown(radio.version).c_str());
  std::printf("speed: %u\n", static_cast<unsigned>(radio.baud));
  if (outcome.imageAccepts) {
    std::printf("image: accepts\n");
  } else {
    std::printf("image: refuses (%s)\n", outcome.imageRefusal.c_str());
  }
  std::fflush(stdout);
}

// One object of docs/schema/identify.schema.json: what was read (null where it was not), whether the image
// accepts the radio, and how the command ends.
void PrintJson(const IdentifyOptions& options, const update::IdentifyOutcome& outcome, const RadioEnd& end,
               const std::string& imageVersion) {
  const update::RadioInfo& radio = outcome.radio;
  const bool known = !radio.model.empty();
  // The device the --port value led to; the value itself when nothing answers to it.
  const std::string device = platform::PortPath(radio_link::TheLink().m_nPort);
  std::string json = "{\"port\": " + JsonString(device.empty() ? options.radio.port : device);
  json += ", \"model\": " + JsonStringOrNull(radio.model);
  json += ", \"serial\": " + JsonStringOrNull(radio.serial);
  json += ", \"boot_id\": " + JsonStringOrNull(radio.bootId == kBlankBootId ? "" : radio.bootId);
  json += ", \"version\": " + (outcome.versionHeld ? JsonString(radio.version) : std::string("null"));
  json += ", \"speed\": " + (radio.baud != 0 ? std::to_string(radio.baud) : std::string("null"));
  json += ", \"image_version\": " + JsonString(imageVersion);
  json += ", \"image_accepts\": " + std::string(!known ? "null" : outcome.imageAccepts ? "true" : "false");
  json += ", \"image_refusal\": " + JsonStringOrNull(known && !outcome.imageAccepts ? outcome.imageRefusal : "");
  json += ", \"exit_status\": " + std::to_string(ExitStatusOf(end.result, end.succeeded, end.interrupted));
  json += ", \"cause\": " + JsonStringOrNull(CauseText(end.result, end.succeeded, end.interrupted, end.cause)) + "}\n";
  std::fputs(json.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int IdentifyRadio(const IdentifyOptions& options) {
  return RunOnRadio(options.radio, "identify", [&options](CZR7081_UpdaterDlg& dlg, ui::ConsoleBackend&) {
    if (options.quickWake) radio_link::TheLink().SetSynAttempts(1);
    const update::IdentifyOutcome outcome = dlg.Identify();
    RadioEnd end{outcome.result, outcome.succeeded, outcome.interrupted, outcome.cause};
    // A radio the image would refuse ends as a write's model check would end it.
    if (outcome.succeeded && !outcome.imageAccepts) end = {radio_link::ERR_MODEL, false, false, outcome.imageRefusal};
    if (options.json) {
      PrintJson(options, outcome, end, firmware::VersionText(dlg.m_imageVersion));
    } else if (outcome.succeeded) {
      PrintRadio(outcome);
    }
    return end;
  });
}

void RegisterIdentify(CLI::App& app, int& status) {
  auto options = std::make_shared<IdentifyOptions>();
  CLI::App* cmd = app.add_subcommand("identify",
                                     "Read the radio's model, serial, boot identity and version; "
                                     "change nothing");
  AddRadioOptions(*cmd, options->radio);
  AddVerboseOption(*cmd, options->radio);
  AddFlag(*cmd, words::kJsonOut, options->json);
  // A station's look for a radio on its slot: one wake-up read per speed, so an empty slot is passed quickly.
  cmd->add_flag("--quick-wake", options->quickWake)->group("");
  SetExamples(*cmd, {{"hlx520-flash identify -p 1", "what the radio on port 1 holds, and whether the image fits it"},
                     {"hlx520-flash identify -p 2 --json", "the radio on port 2, as one JSON object for a script"},
                     {"hlx520-flash identify -p 1 -f release.mot", "whether this firmware file would accept the radio"}});
  cmd->callback([options, &status] { status = IdentifyRadio(*options); });
}

}  // namespace cli
