// The hlx520-radio-sim program as scripts use it: path on the first line, the window's command line on the
// second, --once, flash image files, exit statuses.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/sim/sim_process.h"
#include "tests/sim/pty_client.h"
#include "tools/radio_sim/sim_engine.h"

namespace radio_sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Limit for one whole Read, which returns as soon as its bytes are in, so only a missing reply
// costs the full five seconds.
constexpr int kReplyTimeoutMs = 5000;

class SimProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::remove(flashIn.c_str());
    std::remove(flashOut.c_str());
    // HasFailure covers the running test, so a failed one leaves its log behind for inspection
    // while the flash images go either way.
    if (!HasFailure()) std::remove(logPath.c_str());
  }

  // Wakes the program's loader and runs a plain session up to the identification.
  void Connect(PtyClient& client, std::uint16_t code = 0x1234) {
    ASSERT_TRUE(client.SetLine(9600));
    // The access code travels high byte first: 0x1234 goes out as 0x12, 0x34, and must match the
    // code the program was started with.
    ASSERT_TRUE(client.Write({'F', 'L', 'A', 'S', 'H', 'V', static_cast<std::uint8_t>(code >> 8),
                              static_cast<std::uint8_t>(code)}));
    ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kSyn});
    ASSERT_TRUE(client.SetLine(19200));
    // Nothing is written after the speed change: the ACK answers the change itself. It must be
    // read before the next Write, which drops unread input.
    ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
    ASSERT_TRUE(client.Write({0x02}));
    identity = client.Read(48, kReplyTimeoutMs);
    ASSERT_EQ(identity.size(), 48u);
    // Seed 0 gives key 0 on both sides, so the commands after this one can be written and read
    // unscrambled.
    ASSERT_TRUE(client.Write({0x00, kAck}));
    ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  }

  // A file that cannot be opened reads as an empty string, so a missing output shows up in the
  // caller's size or content check.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string flashIn = ::testing::TempDir() + "sim_cli_in.bin";
  std::string flashOut = ::testing::TempDir() + "sim_cli_out.bin";
  std::string logPath = ::testing::TempDir() + "sim_cli.log";
  Bytes identity;
};

TEST_F(SimProgramTest, OnceWritesTheFinalFlashAfterTheHighAreaSession) {
  // The initial image carries a boot identity, so the flash source answers it.
  std::string image(0x20000, '\xFF');
  image.replace(0x3F20, 16, "BOOT-0123456789A");
  // The temporary stream closes at the end of this statement, so the image is complete on disk
  // before the program starts.
  std::ofstream(flashIn, std::ios::binary) << image;

  SimProcess sim;
  ASSERT_TRUE(sim.Start(HLX520_RADIO_SIM, {"--once", "--access-code", "0x1234", "--model", "PZR7190D", "--serial",
                                           "SER000000001", "--radio-version", "none", "--flash-in", flashIn,
                                           "--flash-out", flashOut, "--log", logPath}));
  const std::string path = sim.FirstLine();
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0) << "first line: " << path;
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(sim.FirstLine(), "HLX520_COM3=" + path + " hlx520-updater") << "the line that starts the window on it";

  PtyClient client;
  ASSERT_TRUE(client.Open(path));
  Connect(client);
  EXPECT_EQ(std::string(identity.begin(), identity.begin() + 8), "PZR7190D");
  EXPECT_EQ(std::string(identity.begin() + 32, identity.begin() + 44), "SER000000001");
  ASSERT_TRUE(client.Write({0x40}));
  const Bytes bootId = client.Read(16, kReplyTimeoutMs);
  EXPECT_EQ(std::string(bootId.begin(), bootId.end()), "BOOT-0123456789A");
  ASSERT_TRUE(client.Write({0x50}));
  EXPECT_EQ(client.Read(16, kReplyTimeoutMs), Bytes(16, 0xFF));  // no version held
  // Four bytes at 0x01FFFC, the last ones of the 0x20000-byte flash, then their sum: 0x11 + 0x22 +
  // 0x33 + 0x44 = 0xAA.
  ASSERT_TRUE(client.Write({'X', 0x01, 0xFF, 0xFC, 0x04, 0x11, 0x22, 0x33, 0x44, 0xAA}));
  ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  // The check covers 0x8000 to 0x1FFFF, 0x18000 bytes: all still 0xFF but the four just written,
  // which add 0xAA. The low 16 bits are 0x7CAE. The boot identity at 0x3F20 lies below the range
  // and does not count.
  const unsigned sum = (0xFF * (0x18000 - 4) + 0xAA) & 0xFFFF;
  ASSERT_TRUE(client.Write({0xF3, 0x00, 0x80, 0x00, 0x01, 0xFF, 0xFF, static_cast<std::uint8_t>(sum >> 8),
                            static_cast<std::uint8_t>(sum)}));
  ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  ASSERT_TRUE(client.Write({0x45}));
  ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  client.Close();
  // No signal is sent here: with --once the program exits by itself after the 0x45, and the output
  // files are read only after that exit.
  ASSERT_EQ(sim.Wait(), 0);

  const std::string final = ReadFile(flashOut);
  ASSERT_EQ(final.size(), 0x20000u);
  EXPECT_EQ(final.substr(0x1FFFC, 4), "\x11\x22\x33\x44");
  EXPECT_EQ(final.substr(0x3F20, 16), "BOOT-0123456789A");
  const std::string log = ReadFile(logPath);
  // The log numbers the steps from the wake-up: wake-up, speed change, 0x02 and seed come first,
  // so 0x40 is 5 and the closing 0x45 is 9.
  EXPECT_NE(log.find("5 bootid -> 16 bytes\n"), std::string::npos) << log;
  EXPECT_NE(log.find("9 end -> ACK, restart\n"), std::string::npos) << log;
}

TEST_F(SimProgramTest, TerminationWritesTheFlashAndExitsZero) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start(HLX520_RADIO_SIM, {"--flash-out", flashOut}));
  // Having the path line in hand shows that the program is up before the signal goes out.
  ASSERT_FALSE(sim.FirstLine().empty());
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
  // Without --flash-in the flash starts blank, so the file is the full 0x20000 bytes of 0xFF even
  // though no client ever connected.
  EXPECT_EQ(ReadFile(flashOut), std::string(0x20000, '\xFF'));
}

TEST_F(SimProgramTest, BadOptionsEndWithStatusTwoAndBadImagesWithOne) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // 100 bytes is not the flash size of 0x20000, so the option itself is well formed and only the
  // file's content is refused.
  std::ofstream(flashIn, std::ios::binary) << std::string(100, '\0');
  // Several values are just one step too long: 0x12345 does not fit 16 bits, the model has nine
  // characters for a field of eight, and the boot identity 17 for 16.
  const Case cases[] = {
      {{"--no-such-option"}, 2},
      {{"--speed", "12345"}, 2},
      {{"--access-code", "0x12345"}, 2},
      {{"--identity", "00"}, 2},
      {{"--model", "PZR7190EX"}, 2},
      {{"--boot-id", "seventeen chars!!"}, 2},
      {{"--flip-erase", "0x003E00:0x010000"}, 2},
      {{"--noise", "2"}, 2},
      {{"--noise-kinds", "flip,bits"}, 2},
      {{"--noise-dir", "sideways"}, 2},
      {{"--flash-in", flashIn}, 1},
  };
  for (const Case& c : cases) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(HLX520_RADIO_SIM, c.args));
    // A refused start must print no line at all, or a script would take it for the terminal's
    // path.
    EXPECT_EQ(sim.FirstLine(), "") << c.args[0];
    EXPECT_EQ(sim.Wait(), c.status) << c.args[0];
  }
}

}  // namespace
}  // namespace radio_sim
