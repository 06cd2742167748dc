// hlx520-radio-sim: a simulated HLX-520 boot loader on a pseudo-terminal, for tests, demos and training.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "build_settings.h"
#include "platform/posix/serial_speed.h"
#include "tools/radio_sim/sim_config.h"
#include "tools/radio_sim/sim_engine.h"
#include "tools/radio_sim/sim_flash.h"
#include "tools/radio_sim/sim_line.h"
#include "tools/radio_sim/sim_noise.h"
#include "tools/radio_sim/sim_server.h"

namespace {

// Parses the command line into a loader configuration, noise settings and serving options, opens
// the pseudo-terminal, prints its path and then serves until a signal, a finished session, a
// dropped line or a line error. BuildConfig runs before the terminal is opened, so a value it
// refuses ends the program with status 2 and no path printed. Cable owns the flash and the engine
// and may replace both while Serve runs, so the image saved at exit is that of the radio then on
// the cable. This flag carries a stop request from the signal handler to Serve; the files are
// saved after Serve returns.
std::atomic<bool> g_stop{false};
// A lock-free atomic may be stored to from a signal handler. One built on a lock could deadlock if
// the signal arrived while the interrupted code held that lock.
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");

void OnSignal(int) { g_stop.store(true); }

void InstallSignals() {
  // The braces zero sa_flags as well, so SA_RESTART is off and a blocking poll or read that a
  // signal interrupts fails with EINTR instead of being resumed.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// Holds the values that are checked or converted after parsing, or that main uses itself. Fault
// counts, erase time, noise rate and noise seed are bound straight to SimConfig and NoiseConfig
// instead.
struct Options {
  bool once = false;
  bool pace = false;
  unsigned adapterLatencyMs = 0;
  unsigned speed = 9600;
  // Empty keeps the access code that DefaultConfig supplied, which is why this is text and not a
  // number.
  std::string accessCode;
  std::string model = "PZR7190E";
  std::string serial = "520000123456";
  std::string identityHex;
  std::string version = "E1.00.00";
  std::string bootId = "flash";
  std::string bootIdHex;
  std::string flashIn;
  std::string flashOut;
  std::string logPath;
  std::string tallyPath;
  std::string noiseKinds = "flip,byte,drop,dup";
  std::string noiseDir = "both";
  std::string flipErase;
  double appearAfter = 0;
  std::string controlPath;
};

// Keywords win over literal text, so a record cannot hold just the word "flash". On false, source
// and record are left as they were; for "flash" and "silent" only source changes.
bool ParseRecordChoice(const std::string& value, bool allowSilent, radio_sim::RecordSource& source,
                       radio_sim::Record16& record) {
  if (value == "flash") {
    source = radio_sim::RecordSource::kFromFlash;
  } else if (value == "none" || value == "blank") {
    source = radio_sim::RecordSource::kFixed;
    // 0xFF is what erased flash reads as, so the answer looks like a record that was never
    // programmed.
    record.fill(0xFF);
  } else if (value == "silent") {
    if (!allowSilent) return false;
    source = radio_sim::RecordSource::kNoAnswer;
  } else {
    // Text must fit the 16 bytes; shorter text is padded by TextRecord, so "E1.00.00" becomes 8
    // characters and 8 zero bytes.
    if (value.size() > record.size()) return false;
    source = radio_sim::RecordSource::kFixed;
    record = radio_sim::TextRecord(value);
  }
  return true;
}

// Turns the options into the loader's configuration; false with a message for a value that cannot be.
bool BuildConfig(const Options& o, radio_sim::SimConfig& config, radio_sim::NoiseConfig& noise, std::string& error) {
  // Checked ahead of PtyLine::Open so that an unusable speed counts as a usage error, status 2,
  // and not as a terminal failure, status 1.
  if (!platform::SpeedOfBaud(o.speed)) {
    error = "--speed " + std::to_string(o.speed) + " is not a standard line speed";
    return false;
  }
  config.listenSpeed = o.speed;
  if (!o.accessCode.empty()) {
    std::size_t used = 0;
    unsigned long code = 0;
    try {
      // Base 0 lets the prefix choose the radix: 0x5AA5 is hex, 23205 is the same value in
      // decimal, and a leading 0 means octal, so 010 is 8.
      code = std::stoul(o.accessCode, &used, 0);
    } catch (...) {
      // stoul throws when there are no digits or the value overflows. Zero characters used can
      // never equal the length of the non-empty text, so the check below rejects it.
      used = 0;
    }
    // Comparing lengths catches trailing junk: "0x5AA5z" has 7 characters but only 6 are used. The
    // range check keeps the cast below from dropping high bits.
    if (used != o.accessCode.size() || code > 0xFFFF) {
      error = "--access-code must be a 16-bit number such as 0x5AA5";
      return false;
    }
    config.accessCode = static_cast<std::uint16_t>(code);
  }
  if (o.model.size() > 8 || o.serial.size() > 12) {
    error = "--model takes at most 8 characters and --serial at most 12";
    return false;
  }
  config.identity = radio_sim::MakeIdentity(o.model, o.serial);
  // A full block replaces the one made from --model and --serial, though those two must still pass
  // their length check.
  if (!o.identityHex.empty()) {
    radio_sim::IdentityBlock block{};
    if (!radio_sim::ParseHexBytes(o.identityHex, block.data(), block.size())) {
      error = "--identity must be 48 bytes in hex";
      return false;
    }
    config.identity = block;
  }
  if (!ParseRecordChoice(o.version, true, config.versionSource, config.version)) {
    error = "--radio-version takes at most 16 characters, none, flash or silent";
    return false;
  }
  if (!ParseRecordChoice(o.bootId, true, config.bootIdSource, config.bootId)) {
    error = "--boot-id takes at most 16 characters, blank, flash or silent";
    return false;
  }
  // Comes after --boot-id, so the hex form wins when both are given.
  if (!o.bootIdHex.empty()) {
    radio_sim::Record16 record{};
    if (!radio_sim::ParseHexBytes(o.bootIdHex, record.data(), record.size())) {
      error = "--boot-id-hex must be 16 bytes in hex";
      return false;
    }
    config.bootIdSource = radio_sim::RecordSource::kFixed;
    config.bootId = record;
  }
  if (!radio_sim::ParseNoiseKinds(o.noiseKinds, noise.kinds)) {
    error = "--noise-kinds takes a list of flip, byte, drop and dup, such as flip,drop";
    return false;
  }
  if (!radio_sim::ParseNoiseDirection(o.noiseDir, noise)) {
    error = "--noise-dir takes up, down or both";
    return false;
  }
  // ParseFlipErase fills in error itself, so no message is set here.
  if (!o.flipErase.empty() && !radio_sim::ParseFlipErase(o.flipErase, config.faults, error)) return false;
  return true;
}

// Lets a unique_ptr hold either an opened file or stderr, which "--log -" lends to it; stderr
// belongs to the whole process and stays open.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr && f != stderr) std::fclose(f);
  }
};

// One "name value" pair a line, for scripts and benchmarks.
bool SaveTally(const radio_sim::LineTally& tally, const radio_sim::LineNoise& noise, const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "w"));
  if (!out) return false;
  // The casts make the arguments match %llu and %lld, since the types behind uint64_t and the
  // nanosecond count differ between platforms.
  std::fprintf(out.get(), "bytes-in %llu\nbytes-out %llu\nbytes-at-unknown-speed %llu\nline-time-ns %lld\n",
               static_cast<unsigned long long>(tally.bytesIn), static_cast<unsigned long long>(tally.bytesOut),
               static_cast<unsigned long long>(tally.bytesAtUnknownSpeed),
               static_cast<long long>(tally.lineTime.count()));
  std::fprintf(out.get(), "noise-up %llu\nnoise-down %llu\n",
               static_cast<unsigned long long>(noise.Errors(radio_sim::LineDirection::kUp)),
               static_cast<unsigned long long>(noise.Errors(radio_sim::LineDirection::kDown)));
  // Flushing here brings a write error such as a full disk into the result; FileCloser ignores
  // what fclose returns.
  return std::fflush(out.get()) == 0;
}

// The radio on the cable, and the control file that puts another one there: a line "serial S" in the file
// replaces the radio by one with serial S, a blank flash and no faults. The radio taken off leaves its
// flash in FLASH-OUT.<its serial> when --flash-out is given.
class Cable {
 public:
  Cable(const Options& o, const radio_sim::SimConfig& config, std::unique_ptr<radio_sim::SimFlash> flash)
      : o_(o), config_(config), serial_(o.serial), flash_(std::move(flash)),
        engine_(std::make_unique<radio_sim::SimEngine>(config_, *flash_)) {}

  // The reference is good only until Replacement next swaps the radio, which destroys this engine.
  radio_sim::SimEngine& Engine() { return *engine_; }
  radio_sim::SimFlash& Flash() { return *flash_; }

  // The new radio when the control file names another serial since the last look; null otherwise.
  radio_sim::SimEngine* Replacement() {
    // The file is opened afresh at each look, so later edits are seen. A missing or empty file
    // fails the read below and keeps the present radio.
    std::ifstream in(o_.controlPath);
    std::string word, serial;
    // Remembering serial_ makes a change act once: with 520000123456 on the cable, "serial
    // 520000999999" swaps the radio, and the next look at the same line returns null. A serial
    // over 12 characters would not fit its field and is ignored.
    if (!(in >> word >> serial) || word != "serial" || serial == serial_ || serial.size() > 12) return nullptr;
    std::string error;
    // Must run before serial_ and flash_ change, as it needs the old radio's name and contents. A
    // failed save is reported but does not stop the swap.
    if (!o_.flashOut.empty() && !flash_->SaveFile(o_.flashOut + "." + serial_, error)) {
      std::fprintf(stderr, "hlx520-radio-sim: %s\n", error.c_str());
    }
    serial_ = serial;
    // Built from --model and the new serial, so a block given with --identity does not carry over.
    // The version, access code and erase time in config_ do.
    config_.identity = radio_sim::MakeIdentity(o_.model, serial_);
    config_.faults = radio_sim::Faults{};
    // This destroys the flash that the old engine still refers to, so nothing may use that engine
    // before the next line replaces it.
    flash_ = std::make_unique<radio_sim::SimFlash>();
    engine_ = std::make_unique<radio_sim::SimEngine>(config_, *flash_);
    return engine_.get();
  }

 private:
  // Only a reference, so the Options object must outlive the Cable; main declares it first.
  const Options& o_;
  radio_sim::SimConfig config_;
  std::string serial_;
  // Declared before engine_ so that it is built first and destroyed last, because the engine keeps
  // a reference to it.
  std::unique_ptr<radio_sim::SimFlash> flash_;
  std::unique_ptr<radio_sim::SimEngine> engine_;
};

}  // namespace

// Exit status is 2 for a bad command line, 1 when a file, the terminal or the line fails, and 0
// otherwise.
int main(int argc, char** argv) {
  CLI::App app{"Simulated HLX-520 boot loader on a pseudo-terminal. Prints the terminal's path on the first "
               "line, then serves until SIGTERM or SIGINT."};
  Options o;
  radio_sim::SimConfig config = radio_sim::DefaultConfig();
  // An alias into config, so the fault options below write straight into what the engine is later
  // built from. An omitted Nth-occurrence option stays 0, which means off.
  radio_sim::Faults& f = config.faults;
  app.set_version_flag("--version", std::string("hlx520-radio-sim ") + hlx520::build::kProgramVersion);
  app.add_flag("--once", o.once, "Exit after the session that checked the high area has ended with 0x45");
  app.add_flag("--pace", o.pace, "Take as long as a real line at the speed and frame the updater set");
  app.add_option("--adapter-latency", o.adapterLatencyMs,
                 "Model a USB adapter's latency timer of MS: an answer shorter than its packet waits up to MS")
      ->check(CLI::Range(0u, 255u));
  app.add_option("--speed", o.speed, "Speed the loader hears the wake-up on")->capture_default_str();
  app.add_option("--access-code", o.accessCode, "Boot access code after FLASHV, 0xHHLL (default: the build's)");
  app.add_option("--model", o.model, "Model identity text, bytes 0-7 of the identification block")
      ->capture_default_str();
  app.add_option("--serial", o.serial, "Bytes 32-43 of the identification block (they feed the link key)")
      ->capture_default_str();
  app.add_option("--identity", o.identityHex, "The whole 48-byte identification block in hex");
  app.add_option("--radio-version", o.version, "Version record text; none (0xFF: no version), flash, or silent")
      ->capture_default_str();
  app.add_option("--boot-id", o.bootId, "Boot identity text; blank (0xFF), flash (0x003F20), or silent")
      ->capture_default_str();
  app.add_option("--boot-id-hex", o.bootIdHex, "Boot identity as 16 bytes in hex");
  app.add_option("--flash-in", o.flashIn, "Initial flash: a raw 128 KiB image (default: blank)");
  app.add_option("--flash-out", o.flashOut, "Write the flash as a raw 128 KiB image at exit");
  app.add_option("--log", o.logPath, "Log one line per command to this file (- for standard error)");
  app.add_option("--tally", o.tallyPath,
                 "At exit, write to this file the bytes exchanged in each direction and their time on a wire");
  app.add_option("--nak-record", f.nakRecord, "Fault: refuse the Nth data record with NAK");
  app.add_option("--silent-after", f.silentAfter, "Fault: answer nothing after N commands until the next wake-up");
  app.add_option("--bad-end", f.badEnd, "Fault: answer the Nth 0x45 with NAK");
  app.add_option("--short-id", f.shortId, "Fault: send a short identification block to the Nth request");
  // The upper limit is one below the full 48 bytes, so the block sent is always short.
  app.add_option("--short-id-length", f.shortIdLength, "Bytes of the short identification block")
      ->capture_default_str()
      ->check(CLI::Range(0u, 47u));
  app.add_option("--stray", f.strayBefore, "Fault: send stray 0x00 bytes before the reply to the Nth command");
  app.add_option("--stray-count", f.strayCount, "How many stray bytes")->capture_default_str();
  app.add_option("--drop-at-record", f.dropAtRecord, "Fault: drop the line (close the pty) at the Nth data record");
  app.add_option("--flip-erase", o.flipErase,
                 "Fault: the first erase of block ADDRESS arrives with its address XORed with MASK (ADDRESS:MASK, "
                 "such as 0x010400:0x010000)");
  radio_sim::NoiseConfig noise;
  // A rate of 1e-4 means one error in 10,000 bytes on average; 0, the default, leaves the line
  // clean.
  app.add_option("--noise", noise.rate, "Line noise: the chance of an error per byte, such as 1e-4")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--noise-kinds", o.noiseKinds, "The kinds of error the noise makes: flip,byte,drop,dup")
      ->capture_default_str();
  app.add_option("--noise-dir", o.noiseDir, "Where the noise hits: up (to the radio), down or both")
      ->capture_default_str();
  app.add_option("--noise-seed", noise.seed, "Seed of the noise, so that a noisy run can be repeated")
      ->capture_default_str();
  app.add_option("--refuse-check", f.refuseCheck, "Fault: answer the Nth area check with NAK");
  app.add_option("--erase-ms", config.eraseMs, "Milliseconds a block erase takes before its ACK")
      ->capture_default_str();
  app.add_option("--appear-after", o.appearAfter, "Seconds until the radio is on the cable; silent until then")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--control", o.controlPath,
                 "A file to watch: a line \"serial S\" puts a radio with serial S, blank and faultless, in "
                 "place of this one");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports --help and --version by throwing; exit prints their text and returns 0.
    // Its various error codes are folded into 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  std::string error;
  if (!BuildConfig(o, config, noise, error)) {
    std::fprintf(stderr, "hlx520-radio-sim: %s\n", error.c_str());
    return 2;
  }
  auto flash = std::make_unique<radio_sim::SimFlash>();
  if (!o.flashIn.empty() && !flash->LoadFile(o.flashIn, error)) {
    std::fprintf(stderr, "hlx520-radio-sim: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<std::FILE, FileCloser> logFile;
  if (o.logPath == "-") {
    logFile.reset(stderr);
  } else if (!o.logPath.empty()) {
    logFile.reset(std::fopen(o.logPath.c_str(), "w"));
    if (!logFile) {
      std::fprintf(stderr, "hlx520-radio-sim: cannot write the log %s\n", o.logPath.c_str());
      return 1;
    }
  }

  // Done before the path is printed, so a script that sends a signal as soon as it has read the
  // path still gets an orderly stop with its files saved.
  InstallSignals();
  radio_sim::PtyLine line;
  if (!line.Open(config.listenSpeed, error)) {
    std::fprintf(stderr, "hlx520-radio-sim: %s\n", error.c_str());
    return 1;
  }
  // The path first, as scripts read it; then the line that starts the window on this radio, pinning the
  // terminal to a COM number the window lists.
  std::printf("%s\nHLX520_COM3=%s hlx520-updater\n", line.SlavePath().c_str(), line.SlavePath().c_str());
  // Output to a pipe is buffered in full, so without the flush a script would wait for the path
  // while Serve is already running.
  std::fflush(stdout);

  // Takes over the flash, leaving the local pointer null; from here on it is reached through
  // cable.Flash().
  Cable cable(o, config, std::move(flash));
  radio_sim::ServeOptions serve;
  // Fractions of a second count, down to whole milliseconds: 1.5 becomes 1500 and 0.0004 becomes
  // 0.
  serve.appearAfter = std::chrono::milliseconds(static_cast<long long>(o.appearAfter * 1000));
  if (!o.controlPath.empty()) serve.replacement = [&cable] { return cable.Replacement(); };
  serve.pace = o.pace;
  serve.adapterLatency = std::chrono::milliseconds(o.adapterLatencyMs);
  if (logFile) {
    std::FILE* out = logFile.get();
    // The lambda holds a bare pointer, which stays valid because logFile lives until main returns.
    // Flushing every line lets the log be followed live and keeps it if the process is killed.
    serve.log = [out](const std::string& text) {
      std::fprintf(out, "%s\n", text.c_str());
      std::fflush(out);
    };
  }
  serve.once = o.once;
  radio_sim::LineTally tally;
  if (!o.tallyPath.empty()) serve.tally = &tally;
  // Built even at rate 0 because SaveTally reads its error counts; Serve is given it only when
  // there is noise to make.
  radio_sim::LineNoise lineNoise(noise);
  if (noise.rate > 0) serve.noise = &lineNoise;
  const radio_sim::ServeEnd end = radio_sim::Serve(line, cable.Engine(), serve, g_stop);
  if (serve.log) {
    // Indexed by ServeEnd, so the texts must keep the enum's order: kLineDropped is 2 and picks
    // "line dropped". A new enum value needs its text at the same position.
    static const char* const kEnds[] = {"stopped", "finished", "line dropped", "line error"};
    serve.log(std::string("- exit: ") + kEnds[static_cast<int>(end)]);
  }

  // A dropped line is a fault the user asked for, so it counts as success.
  int status = end == radio_sim::ServeEnd::kLineError ? 1 : 0;
  // Saved however serving ended, even after a line error. A failure here sets the status but still
  // lets the tally be written.
  if (!o.flashOut.empty() && !cable.Flash().SaveFile(o.flashOut, error)) {
    std::fprintf(stderr, "hlx520-radio-sim: %s\n", error.c_str());
    status = 1;
  }
  if (!o.tallyPath.empty() && !SaveTally(tally, lineNoise, o.tallyPath)) {
    std::fprintf(stderr, "hlx520-radio-sim: cannot write the tally %s\n", o.tallyPath.c_str());
    status = 1;
  }
  return status;
}
