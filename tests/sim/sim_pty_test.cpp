/*
 * Runs the loader simulator behind a pseudo-terminal and plays the updater against it with real
 * line settings and bytes. The first test looks at the line alone: settings applied at one end
 * must be readable at the other. The rest share a fixture that serves the simulator on its own
 * thread; a test changes config or options first, then calls Start(), usually Connect(), and from
 * there writes records and reads replies. Where the way a session ends matters, the server's
 * result is collected through the served future.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <string>
#include <vector>

#include "tests/sim/pty_client.h"
#include "tests/sim/served_sim.h"

namespace radio_sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kReplyTimeoutMs = 5000;  // generous: CI machines are shared

TEST(PtyLine, MasterSeesTheSettingsTheUpdaterAppliesToTheSlave) {
  PtyLine line;
  std::string error;
  ASSERT_TRUE(line.Open(9600, error)) << error;
  EXPECT_EQ(line.Settings().baud, 9600u);  // the loader's default before anyone configured it
  PtyClient client;
  ASSERT_TRUE(client.Open(line.SlavePath()));
  struct Case {
    unsigned baud;
    bool twoStop;
    bool sevenEven;
    // Counts start, data, parity and stop bits: 1+8+1 = 10 with one stop bit, 1+8+2 = 11 with two,
    // 1+7+1+1 = 10 for seven bits with even parity.
    unsigned bitsPerChar;
  };
  const Case cases[] = {{4800, false, false, 10}, {19200, true, false, 11}, {57600, false, true, 10},
                        {1200, true, true, 11}};
  for (const Case& c : cases) {
    ASSERT_TRUE(client.SetLine(c.baud, c.twoStop, c.sevenEven));
    const LineSettings seen = line.Settings();
    EXPECT_EQ(seen.baud, c.baud);
    EXPECT_EQ(seen.bitsPerChar, c.bitsPerChar) << c.baud;
  }
}

// A simulator served on its own thread, with the updater's end of the line in the test.
class PtyServerTest : public ServedSimTest {
 protected:
  void Start() {
    Serve();
    ASSERT_TRUE(client.Open(line.SlavePath()));
    ASSERT_TRUE(client.SetLine(9600));
  }

  ServeEnd WaitServed() {
    // EXPECT, because gtest's fatal assertions cannot be used in a function that returns a value.
    EXPECT_EQ(served.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return served.get();
  }

  // Wake-up, SYN, switch, ACK, identification with seed 0 (a plain link keeps the test's bytes readable).
  void Connect() {
    ASSERT_TRUE(client.Write(WakeUp()));
    ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kSyn});
    // The switch belongs between SYN and ACK: the loader sends the ACK only once the line is at
    // 19200.
    ASSERT_TRUE(client.SetLine(19200));
    ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
    ASSERT_TRUE(client.Write({0x02}));
    ASSERT_EQ(client.Read(48, kReplyTimeoutMs).size(), 48u);
    ASSERT_TRUE(client.Write({0x00, kAck}));
    ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  }

  Bytes WakeUp() const {
    // The access code goes out high byte first: 0x1234 would be sent as 0x12, 0x34.
    return {'F', 'L', 'A', 'S', 'H', 'V', static_cast<std::uint8_t>(config.accessCode >> 8),
            static_cast<std::uint8_t>(config.accessCode)};
  }

  PtyClient client;
};

TEST_F(PtyServerTest, AckComesOnlyAfterTheUpdaterSwitchesTo19200) {
  Start();
  ASSERT_TRUE(client.Write(WakeUp()));
  ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kSyn});
  EXPECT_TRUE(client.Read(1, 300).empty());  // still 9600: the loader holds its ACK back
  ASSERT_TRUE(client.SetLine(19200));
  EXPECT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
}

TEST_F(PtyServerTest, WakeUpAtAnotherSpeedIsNotAnswered) {
  Start();
  ASSERT_TRUE(client.SetLine(19200));
  ASSERT_TRUE(client.Write(WakeUp()));
  EXPECT_TRUE(client.Read(1, 300).empty());
  // Back at 9600 the same bytes are answered, so it was the speed that kept the loader silent.
  ASSERT_TRUE(client.SetLine(9600));
  ASSERT_TRUE(client.Write(WakeUp()));
  EXPECT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kSyn});
}

TEST_F(PtyServerTest, DropFaultKillsTheLineMidWrite) {
  config.faults.dropAtRecord = 1;
  Start();
  Connect();
  // The fifth byte counts the data bytes and the last one is their sum: 1+2+3+4 = 10.
  ASSERT_TRUE(client.Write({'X', 0x00, 0x80, 0x00, 0x04, 1, 2, 3, 4, 10}));
  bool dead = false;
  // An empty read alone could be a time-out; dead tells that the line itself is gone.
  EXPECT_TRUE(client.Read(1, kReplyTimeoutMs, &dead).empty());
  EXPECT_TRUE(dead);
  EXPECT_EQ(WaitServed(), ServeEnd::kLineDropped);
}

TEST_F(PtyServerTest, OnceEndsAfterTheHighAreaSessionAndItsAckWasRead) {
  options.once = true;
  Start();
  Connect();
  ASSERT_TRUE(client.Write({0xF3, 0x00, 0x80, 0x00, 0x01, 0xFF, 0xFF, 0x80, 0x00}));
  ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  ASSERT_TRUE(client.Write({0x45}));
  EXPECT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  client.Close();
  EXPECT_EQ(WaitServed(), ServeEnd::kFinished);
  std::lock_guard<std::mutex> lock(logMutex);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "6 end -> ACK, restart");
}

TEST_F(PtyServerTest, WithoutOnceTheLoaderServesTheNextWrite) {
  Start();
  Connect();
  ASSERT_TRUE(client.Write({0xF3, 0x00, 0x80, 0x00, 0x01, 0xFF, 0xFF, 0x80, 0x00}));
  ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  ASSERT_TRUE(client.Write({0x45}));
  ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  // Connect() sends its wake-up at whatever speed is set, and the loader answers one only at 9600.
  ASSERT_TRUE(client.SetLine(9600));
  Connect();
}

// Pacing only ever adds time, so a lower bound holds however slow the machine is.
TEST_F(PtyServerTest, PacingTakesAtLeastTheLineTimeOfARecordAndItsAck) {
  options.pace = true;
  Start();
  Connect();
  Bytes record = {'X', 0x00, 0x80, 0x00, 128};
  for (int i = 0; i < 128; ++i) record.push_back(static_cast<std::uint8_t>(i));
  // The sum skips the five header bytes: 0+1+...+127 = 8128 = 0x1FC0, of which the low byte 0xC0
  // is sent.
  record.push_back(static_cast<std::uint8_t>(std::accumulate(record.begin() + 5, record.end(), 0u)));
  // Taken after the handshake, so that only the 5+128+1 bytes out and the one ACK back are timed:
  // 1485 bits, about 77 ms.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.Write(record));
  ASSERT_EQ(client.Read(1, kReplyTimeoutMs), Bytes{kAck});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // 135 bytes of 11 bits at 19200 bit/s.
  EXPECT_GE(elapsed, std::chrono::microseconds(135 * 11 * 1'000'000LL / 19200));
}

}  // namespace
}  // namespace radio_sim
