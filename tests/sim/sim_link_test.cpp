// The updater's own link (CRadioCom on the termios device) against the simulator on a real
// pseudo-terminal: the two sides are written independently, so a shared misreading would show here.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "link/radio_com.h"
#include "link/result_codes.h"
#include "platform/clock.h"
#include "platform/port_map.h"
#include "tests/sim/served_sim.h"

namespace radio_sim {
namespace {

constexpr int kPort = 17;  // a COM number no machine of ours has

class LinkAgainstSimTest : public ServedSimTest {
 protected:
  void Start() {
    Serve();
    platform::PinPort(kPort, line.SlavePath());
    ASSERT_EQ(link.SelectPort(kPort), 1);
  }

  void TearDown() override {
    link.SetOpen(0);
    platform::PinPort(kPort, "");
    ServedSimTest::TearDown();
  }

  // The exchange every Write starts and ends with, checked step by step.
  void RunExchange() {
    int result = radio_link::ERR_NONE;
    ASSERT_EQ(radio_link::RadioOpenPort(link, &result), 1);
    ASSERT_EQ(radio_link::RadioSync(link, &result), 1);
    std::uint8_t id[48] = {};
    ASSERT_EQ(radio_link::RadioIdentify(link, id, &result), 1);
    EXPECT_TRUE(std::equal(std::begin(id), std::end(id), config.identity.begin()));
    EXPECT_EQ(link.m_nKey, DeriveKey(config.identity, link.GetSeed()));
    char expected[40];
    std::snprintf(expected, sizeof expected, "seed 0x%02X key 0x%02X -> ACK", link.GetSeed(), link.m_nKey);
    EXPECT_TRUE(Logged(expected)) << expected;
    std::uint8_t version[16] = {};
    ASSERT_EQ(radio_link::RadioReadVersion(link, version, &result), 1);
    EXPECT_TRUE(std::equal(std::begin(version), std::end(version), config.version.begin()));
    ASSERT_EQ(radio_link::RadioEnd(link, &result), 1);
    ASSERT_EQ(radio_link::RadioClosePort(link, &result), 1);
    EXPECT_EQ(result, radio_link::ERR_NONE);
  }

  radio_link::CRadioCom link;
};

TEST_F(LinkAgainstSimTest, ScrambledExchangeTwiceInARow) {
  Start();
  RunExchange();
  RunExchange();  // the loader restarted after 0x45 and is woken again
}

TEST_F(LinkAgainstSimTest, PlainLinkWithOneStopBit) {
  link.m_bPlain = 1;
  link.m_nStopBits = 1;
  Start();
  RunExchange();
  EXPECT_EQ(link.GetSeed(), 0);
  EXPECT_EQ(link.m_nKey, 0);
  EXPECT_EQ(line.Settings().bitsPerChar, 10u);  // 8N1 as the link left the line
}

// The real clock, but always on the hour: the link's seed, minute plus second, is 0.
class TopOfTheHourClock final : public platform::Clock {
 public:
  std::uint64_t MonotonicMs() override { return platform::RealClock().MonotonicMs(); }
  void Sleep(std::uint32_t ms) override { platform::RealClock().Sleep(ms); }
  void BusyWait(std::uint32_t ms) override { platform::RealClock().BusyWait(ms); }
  platform::LocalTime Now() override { return {2024, 5, 1, 11, 0, 0}; }
};

// Only the seed travels, so a scrambled link that drew seed 0 is key 0 on both sides, as a plain link is.
TEST_F(LinkAgainstSimTest, ScrambledLinkOnTheHourDrawsSeedZeroAndBothSidesUseKeyZero) {
  static TopOfTheHourClock clock;  // outlives the link's last use of it in TearDown
  link.UseClock(clock);
  Start();
  RunExchange();
  EXPECT_EQ(link.m_bPlain, 0);
  EXPECT_EQ(link.GetSeed(), 0);
  EXPECT_EQ(link.m_nKey, 0);
  EXPECT_TRUE(Logged("seed 0x00 key 0x00 -> ACK"));
}

// The hunt must pass 9600 and 19200, where the loader stays quiet, and find it at 4800.
TEST_F(LinkAgainstSimTest, LoaderListeningAt4800IsFoundOnTheThirdSpeed) {
  config.listenSpeed = 4800;
  Start();
  RunExchange();
  EXPECT_TRUE(Logged("wake 4800 -> SYN"));
  EXPECT_TRUE(Logged("sync 19200 -> ACK"));
}

}  // namespace
}  // namespace radio_sim
