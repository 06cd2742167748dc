// hlx520-flash write on several simulated radios at once, each on its own pseudo-terminal: every radio is
// written, failures are confined to their port and named in the summary and the JSON report, a NAKed radio
// is written again with --retry, an interrupt stops every port, and a crashed child fails only its port.
// hlx520-flash station on two slots whose radios come, stay and are replaced; and the service log that
// single writes, batches and stations keep.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/sim/sim_process.h"
#include "tests/cli/log/as_another_user.h"
#include "tests/support/json_reader.h"
#include "tests/support/spawn_program.h"

namespace {

namespace fs = std::filesystem;
using test_support::Json;
using test_support::JsonReader;

constexpr int kWaitMs = 240000;  // generous: the machine may be shared by many builds

std::string Read(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

class BatchWriteTest : public ::testing::Test {
 protected:
  struct Radio {
    std::unique_ptr<radio_sim::SimProcess> sim = std::make_unique<radio_sim::SimProcess>();
    std::string pty;
    fs::path flash;
    fs::path log;
  };

  void SetUp() override {
    char pattern[] = "/tmp/hlx520-batch-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Every write keeps its service record here, never in the user's own log.
    ::setenv("HLX520_LOG", ServiceLog().c_str(), 1);
  }

  std::string ServiceLog() const { return (dir_ / "service.jsonl").string(); }

  // The service log's records, one JSON object a line.
  std::vector<Json> ServiceRecords() {
    std::vector<Json> records;
    std::istringstream lines(Read(ServiceLog()));
    for (std::string line; std::getline(lines, line);) {
      const std::optional<Json> record = JsonReader::Parse(line);
      EXPECT_TRUE(record) << line;
      if (record) records.push_back(*record);
    }
    return records;
  }

  void TearDown() override {
    if (flashPid_ > 0) {
      ::kill(flashPid_, SIGKILL);
      ::waitpid(flashPid_, nullptr, 0);
    }
    radios_.clear();
    fs::remove_all(dir_);
  }

  // A simulated radio holding the image already (a main update) unless blank; returns its terminal.
  std::string StartRadio(std::vector<std::string> args, bool blank = false) {
    Radio& r = radios_.emplace_back();
    const std::string n = std::to_string(radios_.size());
    r.flash = dir_ / ("flash" + n + ".bin");
    r.log = dir_ / ("sim" + n + ".log");
    args.insert(args.end(), {"--flash-out", r.flash.string(), "--log", r.log.string()});
    if (!blank) args.insert(args.end(), {"--flash-in", HLX520_SAMPLE_BINARY});
    EXPECT_TRUE(r.sim->Start(HLX520_RADIO_SIM, args));
    r.pty = r.sim->FirstLine();
    EXPECT_FALSE(r.pty.empty());
    return r.pty;
  }

  // Stops the radio and compares its flash with the image above the boot block.
  bool FlashIsImage(std::size_t radio) {
    radios_[radio].sim->Signal(SIGTERM);
    radios_[radio].sim->Wait();
    const std::string image = Read(HLX520_SAMPLE_BINARY);
    const std::string flash = Read(radios_[radio].flash);
    return image.size() == flash.size() && image.size() > 0x400 && image.compare(0x400, std::string::npos, flash, 0x400) == 0;
  }

  bool LogHas(std::size_t radio, const std::string& text) {
    return Read(radios_[radio].log).find(text) != std::string::npos;
  }

  // Waits until every radio's log shows text.
  bool WaitForLogs(const std::vector<std::size_t>& radios, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      for (const std::size_t r : radios) all = all && LogHas(r, text);
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Starts hlx520-flash write (or another command) in a process group of its own, as a shell starts a
  // foreground job.
  void StartFlash(std::vector<std::string> args, const std::string& command = "write") {
    args.insert(args.begin(), command);
    flashPid_ = test_support::SpawnProgram(HLX520_FLASH, args, (dir_ / "out").string(), (dir_ / "err").string(), true);
    ASSERT_GT(flashPid_, 0);
  }

  // The exit status of hlx520-flash, or -1 when it did not end in time.
  int WaitFlash() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(flashPid_, &status, WNOHANG) == flashPid_) {
        flashPid_ = -1;
        out_ = Read(dir_ / "out");
        err_ = Read(dir_ / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  int Flash(std::vector<std::string> args) {
    StartFlash(std::move(args));
    return WaitFlash();
  }

  std::string ReportPath() const { return (dir_ / "report.json").string(); }

  // The digest hlx520-flash --version names its embedded image by; every record of it must carry the same.
  std::string VersionDigest() {
    StartFlash({}, "--version");
    EXPECT_EQ(WaitFlash(), 0) << err_;
    const std::string key = "\nimage sha256: ";
    const std::size_t at = out_.find(key);
    return at == std::string::npos ? "(no digest in --version)" : out_.substr(at + key.size(), 64);
  }
  // A record names the embedded image by that digest and the updater that wrote it.
  void ExpectNamesTheEmbeddedImage(const Json& record, const std::string& digest) {
    EXPECT_EQ(record["image_sha256"].text, digest);
    EXPECT_EQ(record["updater_version"].text, "1.0.0");
    EXPECT_EQ(record["build_id"].text.rfind('g', 0), 0u) << record["build_id"].text;
  }

  // The report's object for a port, read back from the JSON file.
  Json PortReport(const std::string& pty) {
    const std::optional<Json> report = JsonReader::Parse(Read(ReportPath()));
    EXPECT_TRUE(report) << Read(ReportPath());
    if (!report) return {};
    for (const Json& port : (*report)["ports"].items) {
      if (port["port"].text == pty) return port;
    }
    ADD_FAILURE() << "no report for " << pty;
    return {};
  }

  // Whether the report passes the strict reader and the schema kept in docs/; the validator's complaints
  // go to the test's output.
  bool ReportMatchesSchema() {
    const std::string command = std::string("python3 ") + HLX520_JSON_VALIDATOR + " " + HLX520_REPORT_SCHEMA + " " + ReportPath();
    return std::system(command.c_str()) == 0;
  }

  // The write child hlx520-flash runs for a port.
  pid_t ChildFor(const std::string& pty) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string stat = Read(entry.path() / "stat");
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream fields(stat.substr(close + 2));
      std::string state;
      pid_t parent = 0;
      fields >> state >> parent;
      if (parent != flashPid_) continue;
      std::string cmdline = Read(entry.path() / "cmdline");
      std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
      if (cmdline.find(" " + pty + " ") != std::string::npos) return std::stoi(entry.path().filename().string());
    }
    return -1;
  }

  fs::path dir_;
  std::vector<Radio> radios_;
  pid_t flashPid_ = -1;
  std::string out_;
  std::string err_;
};

TEST_F(BatchWriteTest, EveryRadioIsWritten) {
  const std::string full = StartRadio({"--once"}, true);
  const std::string a = StartRadio({"--once"});
  const std::string b = StartRadio({"--once"});
  const std::string digest = VersionDigest();
  ASSERT_EQ(Flash({"--port", full, "--port", a, "--port", b, "--yes", "--json", ReportPath()}), 0) << out_ << err_;
  EXPECT_NE(out_.find("3 of 3 radios written"), std::string::npos) << out_;
  EXPECT_TRUE(err_.starts_with("Writing E1.00.00 (embedded) to 3 ports; --yes answered the version question\n"))
      << err_;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& pty = radios_[i].pty;
    EXPECT_TRUE(FlashIsImage(i)) << pty;
    EXPECT_NE(err_.find("[" + pty + "] Updater for HLX-520: Writing completed."), std::string::npos) << err_;
    const Json port = PortReport(pty);
    EXPECT_TRUE(port["written"].boolean) << pty;
    EXPECT_EQ(port["attempts"].number, 1) << pty;
    EXPECT_EQ(port["version_after"].text, "E1.00.00") << pty;
  }
  EXPECT_TRUE(LogHas(0, "erase 0x003E00")) << "the blank radio had the full update";
  EXPECT_TRUE(ReportMatchesSchema()) << Read(ReportPath());
  ExpectNamesTheEmbeddedImage(*JsonReader::Parse(Read(ReportPath())), digest);
  // The batch keeps one service record per radio.
  const std::vector<Json> records = ServiceRecords();
  ASSERT_EQ(records.size(), 3u) << Read(ServiceLog());
  for (const Json& record : records) {
    EXPECT_EQ(record["result"].text, "written");
    EXPECT_EQ(record["serial"].text, "520000123456");
    ExpectNamesTheEmbeddedImage(record, digest);
  }

  // A piped log tells each port's story in the order it happened, each stage in words said once.
  for (const std::string& pty : {full, a}) {
    const std::string tag = "[" + pty + "] ";
    const std::size_t radio = err_.find(tag + "Radio ");
    const std::size_t erasing = err_.find(tag + "Erasing the ");
    const std::size_t completed = err_.find(tag + "Updater for HLX-520: Writing completed.");
    ASSERT_NE(radio, std::string::npos) << err_;
    EXPECT_LT(radio, erasing) << err_;
    // --yes answers the version question of every radio: it is not printed as if it were asked.
    EXPECT_EQ(err_.find(tag + "Vortane Updater: "), std::string::npos) << err_;
    EXPECT_LT(erasing, completed) << err_;
  }
  for (const char* repeated : {"area area", "low area low", "middle area middle", "baud baud"}) {
    EXPECT_EQ(err_.find(repeated), std::string::npos) << repeated << "\n" << err_;
  }
  for (const char* stage : {"Checking", "Waiting for the radio", "Connecting", "Ending"}) {
    std::istringstream lines(err_);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(stage) != std::string::npos) {
        EXPECT_EQ(line.find('%'), std::string::npos) << line;
      }
    }
  }
}

TEST_F(BatchWriteTest, FailuresAmongGoodRadiosAreNamedAndConfined) {
  const std::string good1 = StartRadio({});
  const std::string model = StartRadio({"--model", "PZR7190D"});
  const std::string nak = StartRadio({"--nak-record", "40"});
  const std::string drop = StartRadio({"--drop-at-record", "40"});
  const std::string good2 = StartRadio({});
  ASSERT_EQ(Flash({"--port", good1, "--port", model, "--port", nak, "--port", drop, "--port", good2, "--yes",
                   "--json", ReportPath()}),
            18)
      << out_ << err_;
  EXPECT_TRUE(FlashIsImage(0));
  EXPECT_TRUE(FlashIsImage(4));
  EXPECT_NE(out_.find("2 of 5 radios written"), std::string::npos) << out_;
  EXPECT_NE(out_.find(model + ": Check Model Name and Market Code."), std::string::npos) << out_;
  EXPECT_NE(out_.find(nak + ": Ensure that all connections"), std::string::npos) << out_;
  EXPECT_NE(out_.find(drop + ": Ensure that all connections"), std::string::npos) << out_;
  EXPECT_NE(err_.find("[" + model + "] Error: Check Model Name and Market Code."), std::string::npos) << err_;
  EXPECT_TRUE(ReportMatchesSchema()) << Read(ReportPath());

  // A port not written has its failure class and never the success code, however its Write ended.
  struct Expected {
    std::string pty;
    bool written;
    int exit;
    const char* resultName;  // null: no code shown
    const char* failureClass;
  };
  for (const Expected& e : {Expected{good1, true, 0, "ERR_NONE", nullptr}, Expected{model, false, 13, "ERR_MODEL", "model"},
                            Expected{nak, false, 16, nullptr, "transfer"}, Expected{drop, false, 16, nullptr, "transfer"},
                            Expected{good2, true, 0, "ERR_NONE", nullptr}}) {
    const Json port = PortReport(e.pty);
    EXPECT_EQ(port["written"].boolean, e.written) << e.pty;
    EXPECT_EQ(port["exit_status"].number, e.exit) << e.pty;
    EXPECT_EQ(port["serial"].text, "520000123456") << e.pty;
    if (e.resultName) {
      EXPECT_EQ(port["write_result_name"].text, e.resultName) << e.pty;
    } else {
      EXPECT_EQ(port["write_result_code"].kind, Json::Kind::kNull) << e.pty;
    }
    if (e.failureClass) {
      EXPECT_EQ(port["failure_class"].text, e.failureClass) << e.pty;
    } else {
      EXPECT_EQ(port["failure_class"].kind, Json::Kind::kNull) << e.pty;
    }
    EXPECT_EQ(port["attempts"].number, 1) << e.pty << ": nothing is retried without --retry";
  }
  // The table (its header and a row per port) fits a log's 80 columns and names the cause where the result
  // stands; the lines below it give each cause whole.
  std::istringstream table(out_);
  std::string line;
  for (int row = 0; row < 6 && std::getline(table, line); ++row) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(out_.find("transfer: "), std::string::npos) << out_;
  EXPECT_FALSE(LogHas(1, "erase")) << "a wrong model is never erased";
}

TEST_F(BatchWriteTest, RetryWritesANakedRadioAgainButNeverAWrongModel) {
  const std::string nak = StartRadio({"--nak-record", "5"});
  const std::string model = StartRadio({"--model", "PZR7190D"});
  ASSERT_EQ(Flash({"--port", nak, "--port", model, "--yes", "--retry", "1", "--json", ReportPath()}), 18)
      << out_ << err_;
  const Json recovered = PortReport(nak);
  EXPECT_TRUE(recovered["written"].boolean) << out_ << err_;
  EXPECT_EQ(recovered["attempts"].number, 2);
  ASSERT_EQ(recovered["attempt_exit_statuses"].items.size(), 2u);
  EXPECT_EQ(recovered["attempt_exit_statuses"].items[0].number, 16);
  EXPECT_EQ(recovered["attempt_exit_statuses"].items[1].number, 0);
  EXPECT_NE(err_.find("[" + nak + "] attempt 2"), std::string::npos) << err_;
  EXPECT_TRUE(FlashIsImage(0));

  const Json refused = PortReport(model);
  EXPECT_FALSE(refused["written"].boolean);
  EXPECT_EQ(refused["attempts"].number, 1);
  EXPECT_EQ(refused["exit_status"].number, 13);
}

TEST_F(BatchWriteTest, InterruptStopsEveryPort) {
  // Paced like real lines, so the writes are still going when the interrupt comes.
  const std::string a = StartRadio({"--pace"});
  const std::string b = StartRadio({"--pace"});
  StartFlash({"--port", a, "--port", b, "--yes", "--json", ReportPath()});
  ASSERT_TRUE(WaitForLogs({0, 1}, " erase ")) << Read(radios_[0].log);
  // Ctrl-C on a terminal signals the whole foreground group; the batch passes it on to each child once.
  ::kill(-flashPid_, SIGINT);
  EXPECT_EQ(WaitFlash(), 17) << out_ << err_;
  for (const std::string& pty : {a, b}) {
    const Json port = PortReport(pty);
    EXPECT_TRUE(port["interrupted"].boolean) << pty;
    EXPECT_FALSE(port["written"].boolean) << pty;
    EXPECT_NE(out_.find(pty + ": interrupted"), std::string::npos) << out_;
  }
  EXPECT_NE(out_.find("0 of 2 radios written"), std::string::npos) << out_;
}

TEST_F(BatchWriteTest, ACrashedChildFailsOnlyItsPort) {
  const std::string victim = StartRadio({"--pace"});
  const std::string good = StartRadio({"--once"});
  StartFlash({"--port", victim, "--port", good, "--yes", "--json", ReportPath()});
  ASSERT_TRUE(WaitForLogs({0}, " erase "));
  const pid_t child = ChildFor(victim);
  ASSERT_GT(child, 0);
  ::kill(child, SIGKILL);
  EXPECT_EQ(WaitFlash(), 18) << out_ << err_;
  const Json crashed = PortReport(victim);
  EXPECT_FALSE(crashed["written"].boolean);
  EXPECT_FALSE(crashed["interrupted"].boolean);
  EXPECT_NE(crashed["signal"].text.find("SIGKILL"), std::string::npos) << crashed["signal"].text;
  EXPECT_NE(out_.find(victim + ": crashed: SIGKILL"), std::string::npos) << out_;
  EXPECT_TRUE(PortReport(good)["written"].boolean);
  EXPECT_TRUE(FlashIsImage(1));
}

TEST_F(BatchWriteTest, UsageErrorsComeBeforeAnyPortIsTouched) {
  const fs::path alias = dir_ / "alias";
  fs::create_symlink("/dev/null", alias);
  const fs::path bad = dir_ / "bad.mot";
  std::ofstream(bad) << "not firmware\n";
  const fs::path link = dir_ / "link.json";
  fs::create_symlink(bad, link);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"--port", "/dev/null", "--port", "/dev/zero"}, 2, "writing several ports needs --yes"},
      {{"--port", "/dev/null", "--json", ReportPath()}, 2, "need --yes"},
      {{"--port", "/dev/null", "--port", alias.string(), "--yes"}, 2, "name the same port"},
      {{"--port", "0", "--port", "/dev/null", "--yes"}, 2, "--port 0 names no port: give a COM number"},
      {{"--port", "/dev/null", "--port", "/dev/zero", "--yes", "--retry", "-1"}, 2, ""},
      {{"--port", "/dev/null", "--port", "/dev/zero", "--yes", "--json", "/nonexistent/dir/r.json"}, 2, "--json"},
      {{"--port", "/dev/null", "--port", "/dev/zero", "--yes", "--file", bad.string()}, 10,
       "Error: The firmware file selected is not valid for this model."},
      // An output never replaces a node or destroys an input.
      {{"--port", "/dev/null", "--port", "/dev/zero", "--yes", "--json", dir_.string()}, 2, "not a regular file"},
      {{"--port", "/dev/null", "--port", "/dev/zero", "--yes", "--json", link.string()}, 2, "a symbolic link"},
      {{"--port", "/dev/null", "--port", "/dev/zero", "--yes", "--file", bad.string(), "--json", bad.string()}, 2,
       "is the same file as --file"},
      {{"--port", "/dev/null", "--file", bad.string(), "--trace", bad.string()}, 2, "is the same file as --file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Flash(c.args), c.status) << c.args.back() << "\n" << err_;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_EQ(out_, "") << "no summary before the ports were written";
  }
  EXPECT_EQ(Read(bad), "not firmware\n") << "the firmware file is untouched";
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(BatchWriteTest, ReportThatCannotBeSavedAfterTheWriteHasAStatusOfItsOwn) {
  const std::string radio = StartRadio({"--pace"});
  const fs::path records = dir_ / "records";
  fs::create_directory(records);
  StartFlash({"--port", radio, "--yes", "--json", (records / "r.json").string()});
  ASSERT_TRUE(WaitForLogs({0}, " erase "));
  // The folder was fine when checked, and is taken away while the radio is written.
  fs::remove_all(records);
  EXPECT_EQ(WaitFlash(), 19) << out_ << err_;
  EXPECT_NE(err_.find("hlx520-flash: cannot write " + (records / "r.json").string()), std::string::npos) << err_;
  EXPECT_NE(out_.find("1 of 1 radios written"), std::string::npos) << "the summary still tells" << out_;
  EXPECT_TRUE(FlashIsImage(0));
}

TEST_F(BatchWriteTest, EveryAttemptWritesTheImageCheckedAtTheStart) {
  const fs::path image = dir_ / "fw.mot";
  fs::copy_file(HLX520_SAMPLE_SREC, image);
  const std::string nak = StartRadio({"--pace", "--nak-record", "5"});
  StartFlash({"--port", nak, "--yes", "--retry", "1", "--file", image.string(), "--json", ReportPath()});
  ASSERT_TRUE(WaitForLogs({0}, " erase "));
  // Replaced while the first attempt runs: the retry must not pick the new file up.
  std::ofstream(dir_ / "fw.new") << "not firmware\n";
  fs::rename(dir_ / "fw.new", image);
  EXPECT_EQ(WaitFlash(), 0) << out_ << err_;
  const Json port = PortReport(nak);
  EXPECT_TRUE(port["written"].boolean) << out_ << err_;
  EXPECT_EQ(port["attempts"].number, 2);
  EXPECT_TRUE(FlashIsImage(0));
  const std::optional<Json> report = JsonReader::Parse(Read(ReportPath()));
  ASSERT_TRUE(report);
  EXPECT_EQ((*report)["image_sha256"].text.size(), 64u) << Read(ReportPath());
}

TEST_F(BatchWriteTest, BusyPortNamesItsHolderAsASingleWriteDoes) {
  const std::string radio = StartRadio({});
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(ready[0]);
    if (::open(radio.c_str(), O_RDWR | O_NOCTTY) < 0) ::_exit(1);
    (void)!::write(ready[1], "1", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  const int status = Flash({"--port", radio, "--yes", "--json", ReportPath()});
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(status, 18) << out_ << err_;
  const std::string cause = PortReport(radio)["cause"].text;
  EXPECT_NE(cause.find(radio + " is busy: held by "), std::string::npos) << cause;
  EXPECT_NE(cause.find("(pid " + std::to_string(holder) + ")"), std::string::npos) << cause;
}

}  // namespace

// A batch's trace folder others write in: a link planted under every name a trace could be expected to take
// (the port and each second of the next minute) is never followed, and the radio's trace still ends up
// under its serial's name.
TEST_F(BatchWriteTest, ATraceFolderOthersWriteInIsNeverWrittenThroughAPlantedLink) {
  if (const std::string why = test_support::NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const fs::path traces = test_support::SharedFolder(dir_, "traces");
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "root's file\n";
  const std::string radio = StartRadio({"--once"});
  // The program names a device whose last name is a number after its folder too: /dev/pts/3 is pts3.
  std::string stem = fs::path(radio).filename().string();
  const bool digits = !stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos;
  if (digits) stem = fs::path(radio).parent_path().filename().string() + stem;
  ASSERT_TRUE(test_support::AsAnotherUser([&] {
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now - 2; t < now + 60; ++t) {
      std::tm tm{};
      ::gmtime_r(&t, &tm);
      char when[32];
      std::strftime(when, sizeof when, "%Y-%m-%dT%H-%M-%SZ", &tm);
      std::error_code ec;
      fs::create_symlink(victim, traces / (stem + "-" + when + ".trace"), ec);
      if (ec) return false;
    }
    return true;
  }));
  ASSERT_EQ(Flash({"--port", radio, "--yes", "--json", ReportPath(), "--trace", traces.string()}), 0) << err_;
  EXPECT_EQ(Read(victim), "root's file\n");
  std::size_t named = 0;
  for (const auto& entry : fs::directory_iterator(traces)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem + "-520000123456-", 0) != 0) continue;
    ++named;
    EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << name;
    EXPECT_NE(Read(entry.path()).find("# open " + radio), std::string::npos) << name;
  }
  std::string names;
  for (const auto& entry : fs::directory_iterator(traces)) names += entry.path().filename().string() + " ";
  EXPECT_EQ(named, 1u) << "one trace under the radio's serial: " << names << err_;
}

TEST_F(BatchWriteTest, ASingleWriteKeepsItsServiceRecord) {
  const std::string radio = StartRadio({"--once", "--nak-record", "3"});
  const std::string digest = VersionDigest();
  ASSERT_EQ(Flash({"--port", radio, "--yes"}), 16) << err_;
  const std::vector<Json> records = ServiceRecords();
  ASSERT_EQ(records.size(), 1u) << Read(ServiceLog());
  ExpectNamesTheEmbeddedImage(records[0], digest);
  EXPECT_EQ(records[0]["slot"].text, radio);
  EXPECT_EQ(records[0]["result"].text, "failed");
  EXPECT_EQ(records[0]["failure_class"].text, "transfer");
  EXPECT_EQ(records[0]["exit_status"].number, 16);
  EXPECT_NE(records[0]["cause"].text.find("NAK"), std::string::npos) << records[0]["cause"].text;
  // A log that is the firmware file or a port is refused before the port is opened.
  EXPECT_EQ(Flash({"--port", radio, "--yes", "--log", radio}), 2);
  EXPECT_NE(err_.find("--log " + radio + " is the same file as --port"), std::string::npos) << err_;
}

// A write whose question is answered at a terminal: standard input is a pseudo-terminal on which the answer
// is typed before the question comes.
class AnsweredWriteTest : public BatchWriteTest {
 protected:
  int FlashAnswering(const std::vector<std::string>& args, const std::string& answer) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
    const std::string terminal = ::ptsname(master);
    std::vector<std::string> argv{HLX520_FLASH, "write"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string typed = answer + "\n";
    EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const bool started = ::posix_spawn(&flashPid_, HLX520_FLASH, &actions, nullptr, pointers.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) flashPid_ = -1;
    const int status = started ? WaitFlash() : -1;
    ::close(master);
    return status;
  }

  // The log command's lines for these options, and its status.
  std::vector<std::string> LogLines(std::vector<std::string> args, int& status) {
    StartFlash(std::move(args), "log");
    status = WaitFlash();
    std::vector<std::string> lines;
    std::istringstream text(out_);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
};

// Only radios get records: a port named wrongly, a port that is no serial line and a write nobody could
// answer leave none; a "no" at the question is the operator's cancel; a radio interrupted and then written
// counts as written for --failed.
TEST_F(AnsweredWriteTest, TheServiceLogHoldsTheRadiosAndWhatHappenedToThem) {
  const std::string declined = StartRadio({"--serial", "520000000021"});
  const std::string interrupted = StartRadio({"--serial", "520000000022", "--erase-ms", "20"}, true);
  ::setenv("HLX520_COM7", (dir_ / "no-such-port").c_str(), 1);
  const std::string question = "hlx520-flash: the question needs a terminal or --yes: standard input is not a terminal\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a line standard error holds, or all of it when it ends with a newline
  };
  const Case cases[] = {
      {{"-p", "7", "-y"}, 11, "no such device: " + (dir_ / "no-such-port").string()},
      {{"-p", (dir_ / "ttyUSB9").string(), "-y"}, 11, "no such device: " + (dir_ / "ttyUSB9").string()},
      {{"-p", "usb:NOSUCH", "-y"}, 11, "nothing answers to --port usb:NOSUCH"},
      {{"-p", "/dev/null", "-y"}, 11, "/dev/null: not a serial port"},
      // Standard input closed: refused before the port is opened, so the radio hears nothing.
      {{"-p", declined}, 2, question},
      {{"-p", declined, "-f", (dir_ / "none.mot").string()}, 2, question},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Flash(c.args), c.status) << c.args[1] << "\n" << err_;
    if (c.err.ends_with('\n')) {
      EXPECT_EQ(err_, c.err) << c.args[1];
    } else {
      EXPECT_NE(err_.find(c.err), std::string::npos) << c.args[1] << "\n" << err_;
    }
  }
  ::unsetenv("HLX520_COM7");
  EXPECT_FALSE(LogHas(0, "wake")) << "a write without its answer touched the radio";
  EXPECT_FALSE(fs::exists(ServiceLog())) << Read(ServiceLog());

  // The operator says no at the question: nothing is erased, and the record says it was cancelled.
  EXPECT_EQ(FlashAnswering({"-p", declined}, "n"), 17) << err_;
  EXPECT_NE(err_.find("Operation has been canceled"), std::string::npos) << err_;
  EXPECT_FALSE(LogHas(0, " erase "));
  // Stopped in its erases, then written whole by the next write.
  StartFlash({"-p", interrupted, "-y"});
  ASSERT_TRUE(WaitForLogs({1}, " erase ")) << Read(radios_[1].log);
  ::kill(-flashPid_, SIGINT);
  EXPECT_EQ(WaitFlash(), 17) << err_;
  EXPECT_EQ(Flash({"-p", interrupted, "-y"}), 0) << err_;

  std::vector<std::string> seen;
  for (const Json& record : ServiceRecords()) {
    seen.push_back(record["serial"].text + " " + record["result"].text + " " + record["failure_class"].text + " " +
                   std::to_string(static_cast<int>(record["exit_status"].number)));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"520000000021 cancelled cancelled 17", "520000000022 interrupted interrupted 17",
                                           "520000000022 written  0"}));
  int status = -1;
  EXPECT_EQ(LogLines({}, status).size(), 3u) << out_;
  EXPECT_EQ(status, 0);
  const std::vector<std::string> failed = LogLines({"--failed"}, status);
  ASSERT_EQ(failed.size(), 1u) << out_;
  EXPECT_NE(failed[0].find("520000000021"), std::string::npos) << failed[0];
  EXPECT_NE(failed[0].find("cancelled (cancelled, exit 17)"), std::string::npos) << failed[0];
  EXPECT_TRUE(LogLines({"--failed", "--serial", "520000000022"}, status).empty()) << out_;
  EXPECT_EQ(status, 1) << "written after it was interrupted";
}

// identify --json names the device the port led to, and a blank boot identity is none.
TEST_F(BatchWriteTest, IdentifyJsonNamesTheDeviceAndNoBlankIdentity) {
  const std::string radio = StartRadio({"--boot-id", "blank"});
  ::setenv("HLX520_COM7", radio.c_str(), 1);
  StartFlash({"--port", "7", "--json"}, "identify");
  const int status = WaitFlash();
  ::unsetenv("HLX520_COM7");
  ASSERT_EQ(status, 0) << err_;
  const std::optional<Json> json = JsonReader::Parse(out_);
  ASSERT_TRUE(json) << out_;
  EXPECT_EQ((*json)["port"].text, radio) << out_;
  EXPECT_EQ((*json)["boot_id"].kind, Json::Kind::kNull) << out_;
}

class StationTest : public BatchWriteTest {
 protected:
  // Waits until the station's standard error shows text count times.
  bool WaitForOutput(const std::string& text, std::size_t count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string err = Read(dir_ / "err");
      std::size_t seen = 0;
      for (std::size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++seen;
      if (seen >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Puts another radio on a simulator's cable.
  void Replace(const fs::path& control, const std::string& serial) {
    std::ofstream(dir_ / "control.new") << "serial " << serial << "\n";
    fs::rename(dir_ / "control.new", control);
  }

  bool SameAsImage(const fs::path& flashFile) {
    const std::string image = Read(HLX520_SAMPLE_BINARY);
    const std::string flash = Read(flashFile);
    return image.size() == flash.size() && image.size() > 0x400 && image.compare(0x400, std::string::npos, flash, 0x400) == 0;
  }
};

TEST_F(StationTest, EachRadioIsWrittenOnceAsItComesAndCtrlCLeavesEverySlotSafe) {
  const fs::path controlA = dir_ / "control-a";
  const fs::path controlB = dir_ / "control-b";
  // Radios that come a few seconds after the station starts; slot A's erases take a while, so that a write
  // is still going when the interrupt comes.
  const std::string a = StartRadio({"--appear-after", "2", "--serial", "520000000001", "--control", controlA.string(),
                                    "--erase-ms", "20"}, true);
  const std::string b = StartRadio({"--appear-after", "3", "--serial", "520000000002", "--nak-record", "300",
                                    "--control", controlB.string()}, true);
  // Without --yes the station writes nothing: it would have no one to answer the version question.
  StartFlash({"--port", a, "--port", b}, "station");
  ASSERT_EQ(WaitFlash(), 2);
  EXPECT_NE(err_.find("station needs --yes"), std::string::npos) << err_;
  StartFlash({"--port", a, "--port", b, "--yes", "--interval", "0.5"}, "station");
  ASSERT_TRUE(WaitForOutput("[" + a + "] PASS 520000000001 written")) << Read(dir_ / "err");
  ASSERT_TRUE(WaitForOutput("[" + b + "] FAIL 520000000002 transfer: record ")) << Read(dir_ / "err");
  // Both stay connected and answer again: neither is written twice.
  ASSERT_TRUE(WaitForOutput("[" + a + "] 520000000001 answers again: written already, not written twice"));
  ASSERT_TRUE(WaitForOutput("[" + b + "] 520000000002 answers again: failed here; take it off the slot and put it "
                            "back, and it is written again"))
      << Read(dir_ / "err");
  // The next radios: the slot that failed goes on with its next one.
  Replace(controlA, "520000000003");
  Replace(controlB, "520000000004");
  ASSERT_TRUE(WaitForOutput("[" + a + "] PASS 520000000003 written")) << Read(dir_ / "err");
  ASSERT_TRUE(WaitForOutput("[" + b + "] PASS 520000000004 written")) << Read(dir_ / "err");
  ASSERT_TRUE(WaitForOutput("3 written, 1 failed")) << Read(dir_ / "err");
  // A fifth radio is stopped in the middle of its write.
  Replace(controlA, "520000000005");
  ASSERT_TRUE(WaitForOutput("[" + a + "] Erasing the low area", 3)) << Read(dir_ / "err");
  ::kill(-flashPid_, SIGINT);
  EXPECT_EQ(WaitFlash(), 17) << out_ << err_;
  EXPECT_EQ(out_, "3 written, 1 failed, 1 interrupted\n") << "counted once, the one stopped too";
  EXPECT_EQ(err_.find("Station: image E1.00.00"), 0u) << "the image's version comes first\n" << err_;

  // One service record per radio: none written twice, the faulty one failed with its class, the last one
  // interrupted.
  std::vector<std::string> seen;
  const std::string digest = VersionDigest();
  for (const Json& record : ServiceRecords()) {
    seen.push_back(record["serial"].text + " " + record["result"].text + " " + record["failure_class"].text);
    EXPECT_FALSE(record["station"].text.empty());
    ExpectNamesTheEmbeddedImage(record, digest);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"520000000001 written ", "520000000002 failed transfer",
                                           "520000000003 written ", "520000000004 written ",
                                           "520000000005 interrupted interrupted"}));
  // Every radio written holds the image; the one stopped stays in its boot loader, never sent 0x45 after
  // its erase had begun.
  EXPECT_TRUE(SameAsImage(radios_[0].flash.string() + ".520000000001"));
  EXPECT_TRUE(SameAsImage(radios_[0].flash.string() + ".520000000003"));
  EXPECT_TRUE(FlashIsImage(1)) << "520000000004";
  const std::string simLog = Read(radios_[0].log);
  const std::size_t lastWakeUp = simLog.rfind("wake ");
  ASSERT_NE(lastWakeUp, std::string::npos) << simLog;
  EXPECT_EQ(simLog.find(" end ", simLog.find(" erase ", lastWakeUp)), std::string::npos) << simLog.substr(lastWakeUp);
}

// A radio that failed is written again when it is taken off its slot and put back, once each time; left on,
// it is not. Its records are both kept, and the station counts it once, by how its last write ended.
TEST_F(StationTest, AFailedRadioTakenOffAndPutBackIsWrittenOnceMore) {
  const std::string radio = StartRadio({"--serial", "520000000031", "--nak-record", "40"}, true);
  // The slot is a link to the radio's line, so the test can take the radio off and put it back.
  const fs::path slot = dir_ / "slot";
  fs::create_symlink(radio, slot);
  const std::string tag = "[" + slot.string() + "] ";
  StartFlash({"--port", slot.string(), "--yes", "--interval", "0.3"}, "station");
  ASSERT_TRUE(WaitForOutput(tag + "FAIL 520000000031 transfer: ")) << Read(dir_ / "err");
  ASSERT_TRUE(WaitForOutput(tag + "520000000031 answers again: failed here; take it off the slot and put it back"))
      << Read(dir_ / "err");
  const std::string failedOnce = Read(dir_ / "err");
  EXPECT_NE(failedOnce.find(tag + "hlx520-flash: the radio is waiting in its boot loader with its firmware partly "
                                  "erased - take it off its slot and put it back, and it is written again"),
            std::string::npos)
      << failedOnce;
  EXPECT_EQ(failedOnce.find("run the same write again"), std::string::npos) << failedOnce;
  // Left on, it is looked at again and again, and never written again.
  ASSERT_TRUE(WaitForLogs({0}, "wake")) << Read(radios_[0].log);
  const auto wakes = [this] {
    const std::string log = Read(radios_[0].log);
    std::size_t n = 0;
    for (std::size_t at = log.find(" wake "); at != std::string::npos; at = log.find(" wake ", at + 1)) ++n;
    return n;
  };
  const std::size_t before = wakes();
  for (int i = 0; i < 400 && wakes() < before + 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(wakes(), before + 3) << Read(radios_[0].log);
  EXPECT_EQ(Read(dir_ / "err").find(tag + "FAIL 520000000031", failedOnce.find(tag + "FAIL ") + 1), std::string::npos);
  EXPECT_EQ(Read(dir_ / "err").find(tag + "PASS"), std::string::npos) << Read(dir_ / "err");

  // Taken off: the slot's port is gone. Put back: it is written once more, and this time it takes.
  fs::remove(slot);
  ASSERT_TRUE(WaitForOutput(tag + "no such device: " + slot.string())) << Read(dir_ / "err");
  fs::create_symlink(radio, slot);
  ASSERT_TRUE(WaitForOutput(tag + "PASS 520000000031 written")) << Read(dir_ / "err");
  ASSERT_TRUE(WaitForOutput(tag + "520000000031 answers again: written already, not written twice"))
      << Read(dir_ / "err");
  ::kill(-flashPid_, SIGINT);
  EXPECT_EQ(WaitFlash(), 17) << out_ << err_;
  EXPECT_EQ(out_, "1 written, 0 failed\n") << "one radio, counted by its last write\n" << err_;
  std::size_t writes = 0;
  for (std::size_t at = err_.find(tag + "Radio PZR7190E 520000000031"); at != std::string::npos;
       at = err_.find(tag + "Radio PZR7190E 520000000031", at + 1)) {
    ++writes;
  }
  EXPECT_EQ(writes, 2u) << err_;
  std::vector<std::string> seen;
  for (const Json& record : ServiceRecords()) seen.push_back(record["serial"].text + " " + record["result"].text);
  EXPECT_EQ(seen, (std::vector<std::string>{"520000000031 failed", "520000000031 written"}));
  EXPECT_TRUE(FlashIsImage(0));
}

// A look finds a radio the image refuses as a whole radio read (identify ends with the model's status): each
// new one is written, and fails with its class, rather than taken for the radio before it.
TEST_F(StationTest, EachRadioOfAnotherModelFailsAsModelInTurn) {
  const fs::path control = dir_ / "control";
  const std::string a = StartRadio({"--model", "PZR7190D", "--serial", "520000000011", "--control", control.string()});
  StartFlash({"--port", a, "--yes", "--interval", "0.5", "--no-log"}, "station");
  ASSERT_TRUE(WaitForOutput("[" + a + "] FAIL 520000000011 model")) << Read(dir_ / "err");
  Replace(control, "520000000012");
  ASSERT_TRUE(WaitForOutput("[" + a + "] FAIL 520000000012 model")) << Read(dir_ / "err");
  ::kill(-flashPid_, SIGINT);
  EXPECT_EQ(WaitFlash(), 17) << out_ << err_;
  EXPECT_NE(out_.find("0 written, 2 failed"), std::string::npos) << out_;
}

// A radio taken off its slot in the middle of its transfer and replaced by another: the retry goes on only
// with the radio the write began with, so the first radio keeps a failed record saying it was replaced, and
// the one put in its place is never written as if it were the first.
class SwappedRadioTest : public StationTest {
 protected:
  static constexpr const char* kFirst = "520000000011";
  static constexpr const char* kSecond = "520000000012";

  // A paced radio, so the transfer is still going when the test swaps it.
  std::string StartSwappable() {
    return StartRadio({"--pace", "--serial", kFirst, "--control", Control().string()}, true);
  }
  fs::path Control() const { return dir_ / "control"; }

  void SwapMidTransfer(const std::string& pty) {
    ASSERT_TRUE(WaitForOutput("[" + pty + "] Writing the ")) << Read(dir_ / "err");
    Replace(Control(), kSecond);
  }

  // The service log holds the first radio, failed and saying it was replaced, then the second one so.
  void ExpectBothRecorded(const std::string& secondEnd) {
    std::vector<std::string> seen;
    std::string firstCause;
    for (const Json& record : ServiceRecords()) {
      seen.push_back(record["serial"].text + " " + record["result"].text + " " + record["failure_class"].text);
      if (record["serial"].text == kFirst) firstCause = record["cause"].text;
    }
    ASSERT_EQ(seen.size(), 2u) << Read(ServiceLog());
    EXPECT_EQ(seen[0].rfind(std::string(kFirst) + " failed ", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1], std::string(kSecond) + " " + secondEnd);
    EXPECT_NE(firstCause.find(std::string("replaced (") + kSecond + " answered the retry)"), std::string::npos)
        << firstCause;
  }

  // Whether the radio on the cable was erased after the last wake-up, which the retry sent it.
  bool ErasedSinceLastWakeUp() {
    const std::string simLog = Read(radios_[0].log);
    const std::size_t lastWakeUp = simLog.rfind("wake ");
    return lastWakeUp == std::string::npos || simLog.find("erase ", lastWakeUp) != std::string::npos;
  }
};

TEST_F(SwappedRadioTest, StationRecordsBothRadiosAndTakesTheNewOneAsNew) {
  const std::string a = StartSwappable();
  StartFlash({"--port", a, "--yes", "--retry", "1", "--interval", "0.5"}, "station");
  SwapMidTransfer(a);
  ASSERT_TRUE(WaitForOutput("[" + a + "] FAIL " + std::string(kFirst))) << Read(dir_ / "err");
  // The second radio's own write, after a look of its own; stopped there, it is counted too.
  ASSERT_TRUE(WaitForOutput("[" + a + "] Radio PZR7190E " + std::string(kSecond))) << Read(dir_ / "err");
  ASSERT_TRUE(WaitForOutput("[" + a + "] Erasing the first low block", 2)) << Read(dir_ / "err");
  ::kill(-flashPid_, SIGINT);
  EXPECT_EQ(WaitFlash(), 17) << out_ << err_;
  EXPECT_EQ(out_, "0 written, 1 failed, 1 interrupted\n") << err_;
  ExpectBothRecorded("interrupted interrupted");
}

TEST_F(SwappedRadioTest, BatchRetryLeavesTheRadioPutInThePlaceOfTheFirstUntouched) {
  const std::string a = StartSwappable();
  StartFlash({"--port", a, "--yes", "--retry", "1", "--json", ReportPath()});
  SwapMidTransfer(a);
  EXPECT_EQ(WaitFlash(), 18) << out_ << err_;
  EXPECT_FALSE(ErasedSinceLastWakeUp()) << Read(radios_[0].log);
  EXPECT_NE(out_.find("0 of 1 radios written"), std::string::npos) << out_;
  ExpectBothRecorded("failed replaced");
  const Json port = PortReport(a);
  EXPECT_EQ(port["serial"].text, kSecond);
  EXPECT_EQ(port["failure_class"].text, "replaced");
  EXPECT_NE(port["cause"].text.find(kFirst), std::string::npos) << port["cause"].text;
  EXPECT_TRUE(ReportMatchesSchema());
}

// A radio whose version text holds control characters: identify, a single write, a batch and the log's table
// show them escaped, and no byte of them reaches the terminal; the service log keeps them exactly.
TEST_F(BatchWriteTest, TheRadiosControlCharactersNeverReachTheTerminal) {
  const std::string version = "\x1b[2J\a\rE1";
  const std::string shown = "\\x1b[2J\\x07\\x0dE1";
  const std::string radio = StartRadio({"--radio-version", version});
  StartFlash({"--port", radio}, "identify");
  ASSERT_EQ(WaitFlash(), 0) << err_;
  EXPECT_NE(out_.find("version: " + shown + "\n"), std::string::npos) << out_;
  for (const std::vector<std::string>& write : {std::vector<std::string>{"--port", radio, "--yes"},
                                                std::vector<std::string>{"--port", radio, "--yes", "--retry", "1"}}) {
    EXPECT_EQ(Flash(write), 0) << err_;
    EXPECT_NE(err_.find("version " + shown), std::string::npos) << "the radio's line\n" << err_;
    // A single write says what --yes answered in one line; a batch says it once for every port.
    if (write.size() == 3) {
      EXPECT_NE(err_.find(" over " + shown), std::string::npos) << "the --yes line\n" << err_;
    }
    EXPECT_EQ(err_.find_first_of("\x1b\a\r"), std::string::npos) << err_;
  }
  const std::vector<Json> records = ServiceRecords();
  ASSERT_EQ(records.size(), 2u);
  for (const Json& record : records) EXPECT_EQ(record["version_before"].text, version);
  StartFlash({"--log", ServiceLog()}, "log");
  ASSERT_EQ(WaitFlash(), 0) << err_;
  EXPECT_NE(out_.find(shown + " -> E1.00.00"), std::string::npos) << out_;
  EXPECT_EQ(out_.find_first_of("\x1b\a\r"), std::string::npos) << out_;
}
