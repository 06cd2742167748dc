// The boot loader's protocol on the fake device and a virtual clock, against the simulated radio's own
// engine: speed hunt and wake-up, identification and key, version, acknowledge exchanges, end, and the
// result codes of each failure. Answers the loader never gives come from peers written in the test.
#include <build_settings.h>

#include <numeric>
#include <string>
#include <vector>

#include "testing/serial/sim_radio.h"
#include "tests/link/link_fixture.h"
#include "tools/radio_sim/sim_config.h"

using platform::FakeSerialDevice;

namespace {

// Placed in a result variable before a call, so that a code left alone can be told from one that
// was written. It must differ from every result code.
constexpr int kUntouched = 12345;

// Steps of 7 wrap past 255 from index 30 on, yet all 48 bytes stay different, so a shifted or
// swapped block would not compare equal.
std::array<std::uint8_t, 48> SampleId() {
  std::array<std::uint8_t, 48> id{};
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(0x30 + i * 7);
  return id;
}

// Sums bytes 32 to 43 and keeps the low eight bits. For SampleId the sum is 3726, or 0x8E after
// truncation; the link's key is this value XORed with the seed.
std::uint8_t IdKeySum(const std::array<std::uint8_t, 48>& id) {
  return static_cast<std::uint8_t>(std::accumulate(id.begin() + 32, id.begin() + 44, 0));
}

// Compares whole writes, length included, with the plain command. It therefore counts only
// wake-ups sent unscrambled, as the hunt must send them.
int CountWakeUps(const FakeSerialDevice& dev) {
  const auto wake = radio_link::WakeUpCommand();
  int n = 0;
  for (const auto& w : dev.Writes()) n += std::equal(w.begin(), w.end(), wake.begin(), wake.end()) ? 1 : 0;
  return n;
}

}  // namespace

// Puts a simulated loader, when a test asks for one, behind the fake device of the base fixture.
// radio_ is destroyed before link_, which owns that device, so the simulator never outlives it.
class RadioProtocolTest : public FakeLinkTest {
 protected:
  // The simulated loader with the sample identification block behind the fake device.
  static radio_sim::SimConfig LoaderConfig() {
    radio_sim::SimConfig config = radio_sim::DefaultConfig();
    config.identity = SampleId();
    return config;
  }

  // A second call replaces the simulator on the same device; the new one is built before the old
  // one is destroyed.
  SimRadio& MakeRadio(const radio_sim::SimConfig& config = LoaderConfig()) {
    radio_ = std::make_unique<SimRadio>(*dev_, config);
    return *radio_;
  }

  // Brings link and loader to the point where both hold the agreed key. The order is fixed:
  // synchronising takes the seed and clears the key, and identification derives the new one. A
  // failed ASSERT leaves only this helper, not the calling test.
  void SyncAndIdentify() {
    int rc = kUntouched;
    ASSERT_EQ(radio_link::RadioSync(link_, &rc), 1);
    ASSERT_EQ(radio_link::RadioIdentify(link_, id_.data(), &rc), 1);
    EXPECT_EQ(rc, kUntouched) << "success leaves the code alone";
  }

  std::unique_ptr<SimRadio> radio_;
  std::array<std::uint8_t, 48> id_{};
};

TEST_F(RadioProtocolTest, WakeUpCommandIsFlashvAndTheAccessCodeHighByteFirst) {
  const auto cmd = radio_link::WakeUpCommand();
  EXPECT_EQ(std::string(cmd.begin(), cmd.begin() + 6), "FLASHV");
  // The shift is compared without a mask, so this also requires the access code to fit in 16 bits.
  EXPECT_EQ(cmd[6], hlx520::build::kBootAccessCode >> 8);
  EXPECT_EQ(cmd[7], hlx520::build::kBootAccessCode & 0xFF);
}

// wakeUps is the position of listenBaud in the hunt order 9600, 19200, 4800, 2400, 1200, 38400,
// 57600, since one wake-up is sent at each speed until the loader answers.
struct HuntCase {
  std::uint32_t listenBaud;
  int wakeUps;
};

class SpeedHuntTest : public RadioProtocolTest, public ::testing::WithParamInterface<HuntCase> {};

// Synchronise returns 0 on success, the reverse of the Radio functions, which return 1.
TEST_P(SpeedHuntTest, FindsTheLoaderAndEndsAt19200) {
  radio_sim::SimConfig config = LoaderConfig();
  config.listenSpeed = GetParam().listenBaud;
  MakeRadio(config);
  OpenLink();
  // An unusual timeout, so that its return after the hunt's own short reads can be recognised.
  link_.SetReadTimeout(1234);
  link_.m_nStopBits = 1;
  EXPECT_EQ(link_.Synchronise(), 0);
  EXPECT_EQ(CountWakeUps(*dev_), GetParam().wakeUps);
  const auto history = dev_->SettingsHistory();
  ASSERT_GE(history.size(), 2u);
  // The final entry is the switch to 19200 and the one before it the speed that was answered. This
  // holds for the 19200 case too, because that speed is then set twice.
  EXPECT_EQ(history[history.size() - 2].baud, GetParam().listenBaud) << "the wake-up went out at the loader's speed";
  EXPECT_EQ(history.back().baud, 19200u) << "switched to 19200 before the ACK";
  EXPECT_EQ(history.back().StopBits(), 1);
  EXPECT_EQ(link_.m_nReadTimeout, 1234);
  EXPECT_EQ(link_.m_strSettings, "19200,N,8,1");
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedHuntTest,
                         ::testing::Values(HuntCase{9600, 1}, HuntCase{19200, 2}, HuntCase{4800, 3},
                                           HuntCase{1200, 5}, HuntCase{57600, 7}),
                         [](const ::testing::TestParamInfo<HuntCase>& param_info) {
                           return "Baud" + std::to_string(param_info.param.listenBaud);
                         });

// Each speed costs 2700 ms, and seven of them make 18900 ms. The start is taken after OpenLink so
// that settling the port is not counted.
TEST_F(RadioProtocolTest, NoRadioFailsAfterNineteenSecondsOfVirtualTime) {
  OpenLink();
  const auto start = clock_.MonotonicMs();
  int rc = kUntouched;
  EXPECT_EQ(radio_link::RadioSync(link_, &rc), 0);
  EXPECT_EQ(rc, radio_link::ERR_SYNC);
  // Seven speeds, each 100 ms settling and five 500 ms reads with 20 ms sleeps.
  EXPECT_EQ(clock_.MonotonicMs() - start, 7u * (100 + 5 * (500 + 20)));
  EXPECT_EQ(CountWakeUps(*dev_), 7);
  EXPECT_EQ(link_.m_nReadTimeout, 1000);
  // The hunt does not return to the speed used at opening.
  EXPECT_EQ(dev_->Settings().baud, 57600u) << "the line stays at the last setting tried";
}

TEST_F(RadioProtocolTest, SynWithoutAckMovesOnAndSendsTheWakeUpAgain) {
  // The loader answers the wake-up with SYN and then falls silent: no ACK at 19200.
  radio_sim::SimConfig config = LoaderConfig();
  config.faults.silentAfter = 1;
  MakeRadio(config);
  OpenLink();
  EXPECT_EQ(link_.Synchronise(), 1);
  // The loader logs just one wake-up, while the link sends seven: losing the ACK does not stop the
  // hunt, which goes on with the next speed.
  EXPECT_EQ(radio_->Count(" wake "), 1) << radio_->LogText();
  EXPECT_EQ(CountWakeUps(*dev_), 7);
  std::vector<std::uint32_t> bauds;
  for (const auto& s : dev_->SettingsHistory()) bauds.push_back(s.baud);
  // Nine settings: 9600 from opening, 9600 as the first speed tried, 19200 for the expected ACK,
  // and then the six remaining speeds, beginning with 19200 again.
  EXPECT_EQ(bauds, (std::vector<std::uint32_t>{9600, 9600, 19200, 19200, 4800, 2400, 1200, 38400, 57600}));
}

struct MissCase {
  const char* name;
  std::vector<std::uint8_t> answer;  // to every wake-up at 9600
  int result;
};

class SynMissTest : public RadioProtocolTest, public ::testing::WithParamInterface<MissCase> {};

// Separates the two halves of the handshake: the peer answers wake-ups at 9600, and the line hook
// supplies the ACK once 19200 is set. In the failing cases the hook also fires when the hunt tries
// 19200, but the next wake-up drops that byte, and an ACK would not count as SYN anyway.
TEST_P(SynMissTest, OnlyTheSynByteWithinFiveReadsCounts) {
  dev_->SetPeer([answer = GetParam().answer](FakeSerialDevice& d, std::span<const std::uint8_t> w) {
    if (w.size() == 8 && d.Settings().baud == 9600) d.Inject(answer);
  });
  dev_->SetLineHook([](FakeSerialDevice& d, const platform::LineSettings& s) {
    if (s.baud == 19200) d.Inject({0x06});
  });
  OpenLink();
  EXPECT_EQ(link_.Synchronise(), GetParam().result);
}

// Up to five bytes are read for each wake-up. Four wrong bytes before the SYN still succeed; after
// five wrong ones the SYN stays unread and is dropped by the next write.
INSTANTIATE_TEST_SUITE_P(
    Answers, SynMissTest,
    ::testing::Values(MissCase{"Syn", {0x16}, 0}, MissCase{"FifthRead", {0x15, 0x00, 0xFF, 0x06, 0x16}, 0},
                      MissCase{"SixthRead", {0x15, 0x15, 0x15, 0x15, 0x15, 0x16}, 1},
                      MissCase{"AckInsteadOfSyn", {0x06}, 1}, MissCase{"Nothing", {}, 1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(RadioProtocolTest, FailedWakeUpWriteEndsTheHuntAtOnce) {
  OpenLink();
  dev_->FailWrites(true);
  link_.SetReadTimeout(700);
  EXPECT_EQ(link_.Synchronise(), 1);
  // One setting from opening and one from the first speed tried.
  EXPECT_EQ(dev_->SettingsHistory().size(), 2u) << "no further speeds after a failed write";
  EXPECT_EQ(link_.m_nReadTimeout, 700);
}

// The local time 10:17:25 gives seed 17 + 25 = 42, or 0x2A. With the identification sum 0x8E the
// key becomes 0xA4 on both sides.
TEST_F(RadioProtocolTest, ScrambledLinkAgreesTheKeyFromIdentificationAndClockSeed) {
  radio_sim::SimConfig config = LoaderConfig();
  config.version = radio_sim::TextRecord("E1.00.10");
  SimRadio& radio = MakeRadio(config);
  OpenLink();
  SyncAndIdentify();
  EXPECT_EQ(link_.GetSeed(), 42);
  EXPECT_EQ(radio.Count("seed 0x2A "), 1) << radio.LogText();
  EXPECT_EQ(link_.m_nKey, static_cast<std::uint8_t>(IdKeySum(SampleId()) ^ 42));
  EXPECT_EQ(radio.Engine().Key(), link_.m_nKey);
  EXPECT_EQ(id_, SampleId());
  // The seed has to travel plain, because the loader cannot work out the key before it has
  // received it.
  EXPECT_EQ(dev_->Writes().back(), (std::vector<std::uint8_t>{42, 0x06})) << "the seed travels unscrambled";

  std::array<std::uint8_t, 16> version{};
  int rc = kUntouched;
  ASSERT_EQ(radio_link::RadioReadVersion(link_, version.data(), &rc), 1);
  EXPECT_EQ(std::string(version.begin(), version.begin() + 8), "E1.00.10");
  const auto writes = dev_->Writes();
  // The version command is the second to last write, as another write follows it in the exchange.
  // Under key 0xA4 the command 0x50 goes out as 0xF4.
  EXPECT_EQ(writes[writes.size() - 2], (std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x50 ^ link_.m_nKey)}));
  EXPECT_EQ(radio_link::RadioAckExchange(link_, &rc), 1);
  EXPECT_EQ(radio_link::RadioEnd(link_, &rc), 1);
  EXPECT_EQ(rc, kUntouched);
  EXPECT_EQ(radio.Engine().State(), radio_sim::LoaderState::kListening);
  // Ending the session clears the loader's key, so it can understand the next plain wake-up.
  EXPECT_EQ(radio.Engine().Key(), 0);
}

TEST_F(RadioProtocolTest, PlainLinkSendsSeedZeroAndKeepsKeyZero) {
  SimRadio& radio = MakeRadio();
  // Set before synchronising, because that is when the seed is taken.
  link_.m_bPlain = 1;
  OpenLink();
  SyncAndIdentify();
  EXPECT_EQ(radio.Count("seed 0x00 "), 1) << radio.LogText();
  EXPECT_EQ(link_.m_nKey, 0);
  std::array<std::uint8_t, 16> version{};
  ASSERT_EQ(radio_link::RadioReadVersion(link_, version.data(), nullptr), 1);
  EXPECT_EQ(dev_->Writes()[dev_->Writes().size() - 2], (std::vector<std::uint8_t>{0x50}));
}

// At 11:00:00 minute and second add up to 0. A zero seed means no scrambling, so the key is 0 and
// not the bare identification sum 0x8E, and both ends must agree on this.
TEST_F(RadioProtocolTest, ClockSeedOfZeroGivesKeyZeroOnAScrambledLink) {
  SimRadio& radio = MakeRadio();
  clock_.SetLocalTime({2024, 5, 1, 11, 0, 0});
  OpenLink();
  SyncAndIdentify();
  EXPECT_EQ(link_.GetSeed(), 0);
  EXPECT_EQ(link_.m_nKey, 0);
  EXPECT_EQ(radio.Engine().Key(), 0);
  std::array<std::uint8_t, 16> version{};
  EXPECT_EQ(radio_link::RadioReadVersion(link_, version.data(), nullptr), 1);
}

TEST_F(RadioProtocolTest, SecondSynchronisationTakesAFreshSeedAndClearsTheKey) {
  SimRadio& radio = MakeRadio();
  OpenLink();
  SyncAndIdentify();
  const std::uint8_t firstKey = link_.m_nKey;
  ASSERT_EQ(radio_link::RadioEnd(link_, nullptr), 1);
  clock_.Advance(1500);
  // The new time gives 20 + 31 = 51, or 0x33, and so the key 0x8E ^ 0x33 = 0xBD in place of 0xA4.
  clock_.SetLocalTime({2024, 5, 1, 10, 20, 31});
  int rc = kUntouched;
  ASSERT_EQ(radio_link::RadioSync(link_, &rc), 1);
  // Checked between the two steps: the old key must be gone before the wake-up, and the new one
  // does not exist until identification.
  EXPECT_EQ(link_.m_nKey, 0);
  ASSERT_EQ(radio_link::RadioIdentify(link_, id_.data(), &rc), 1);
  EXPECT_EQ(link_.GetSeed(), 51);
  EXPECT_EQ(radio.Count("seed 0x33 "), 1) << radio.LogText();
  EXPECT_NE(link_.m_nKey, firstKey);
  EXPECT_EQ(radio.Engine().Key(), link_.m_nKey);
  EXPECT_EQ(radio_link::RadioAckExchange(link_, &rc), 1);
}

// One-byte-command exchanges against a peer that answers each command with fixed bytes.
struct ExchangeCase {
  const char* name;
  std::vector<std::uint8_t> answer;
  // A plain function pointer, so the table can hold the link functions directly and the wrappers
  // below for those that also need a buffer.
  int (*run)(radio_link::CRadioCom& link, int* rc);
  int ok;
};

class ExchangeTest : public RadioProtocolTest, public ::testing::WithParamInterface<ExchangeCase> {};

// Runs each exchange twice, with and without a result pointer. The peer answers every write, and
// each write first drops what the previous run left unread, so the second run starts from the same
// state.
TEST_P(ExchangeTest, ReportsResponseErrorsAndLeavesTheKey) {
  dev_->SetPeer([answer = GetParam().answer](FakeSerialDevice& d, std::span<const std::uint8_t>) { d.Inject(answer); });
  OpenLink();
  int rc = kUntouched;
  EXPECT_EQ(GetParam().run(link_, &rc), GetParam().ok);
  EXPECT_EQ(rc, GetParam().ok ? kUntouched : radio_link::ERR_RESPONSE);
  EXPECT_EQ(link_.m_nKey, 0);
  EXPECT_EQ(GetParam().run(link_, nullptr), GetParam().ok) << "a null result pointer changes only the reporting";
}

// Gives RadioIdentify the signature of the table; the block is discarded because only the result
// matters here.
int Identify(radio_link::CRadioCom& l, int* rc) {
  std::array<std::uint8_t, 48> id{};
  return radio_link::RadioIdentify(l, id.data(), rc);
}
int Version(radio_link::CRadioCom& l, int* rc) {
  std::array<std::uint8_t, 16> v{};
  return radio_link::RadioReadVersion(l, v.data(), rc);
}

// Filler bytes with a chosen last byte. The default makes a short packet end in an ACK, so a
// failure comes from its length and not from a missing ACK. The guard keeps back() off an empty
// vector.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t last = 0x06) {
  std::vector<std::uint8_t> v(n, 0x41);
  if (n > 0) v.back() = last;
  return v;
}

// The short answers stay below the 48 bytes of an identification block and the 16 of a version, so
// those reads run into their timeout and the command reports ERR_RESPONSE.
INSTANTIATE_TEST_SUITE_P(
    Answers, ExchangeTest,
    ::testing::Values(ExchangeCase{"AckExchangeOk", {0x06}, radio_link::RadioAckExchange, 1},
                      ExchangeCase{"AckExchangeNak", {0x15}, radio_link::RadioAckExchange, 0},
                      ExchangeCase{"AckExchangeSilent", {}, radio_link::RadioAckExchange, 0},
                      ExchangeCase{"EndOk", {0x06}, radio_link::RadioEnd, 1},
                      ExchangeCase{"EndBadAnswer", {0x45}, radio_link::RadioEnd, 0},
                      ExchangeCase{"SendSeedOk", {0x06}, radio_link::RadioSendSeed, 1},
                      ExchangeCase{"SendSeedNak", {0x15}, radio_link::RadioSendSeed, 0},
                      // Every write gets the same answer: the block and the seed's ACK come from one packet each.
                      ExchangeCase{"IdentifyShortBlock", Bytes(40), Identify, 0},
                      ExchangeCase{"IdentifySingleByte", Bytes(1, 0x99), Identify, 0},
                      ExchangeCase{"VersionShort", Bytes(12), Version, 0},
                      ExchangeCase{"VersionSilent", {}, Version, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The peer tells the steps apart by length: the single byte 0x02 gets the block, and the two-byte
// seed packet gets a refusal.
TEST_F(RadioProtocolTest, IdentifyWithoutSeedAckKeepsKeyZero) {
  const auto id = SampleId();
  dev_->SetPeer([id](FakeSerialDevice& d, std::span<const std::uint8_t> w) {
    if (w.size() == 1 && w[0] == 0x02) d.Inject(id);
    if (w.size() == 2) d.Inject({0x15});
  });
  OpenLink();
  // No synchronisation runs here, so the seed is taken by hand. It is 42, which means a key of 0
  // shows that none was derived, not that the seed happened to be zero.
  link_.NewSeed();
  int rc = kUntouched;
  EXPECT_EQ(radio_link::RadioIdentify(link_, id_.data(), &rc), 0);
  EXPECT_EQ(rc, radio_link::ERR_RESPONSE);
  EXPECT_EQ(link_.m_nKey, 0);
}

TEST_F(RadioProtocolTest, StrayBytesBeforeTheHuntAnswersAreSkipped) {
  // The hunt reads byte by byte: a stray byte ahead of the SYN (command 1) or of the ACK at 19200
  // (command 2) is passed over.
  for (const unsigned command : {1u, 2u}) {
    radio_sim::SimConfig config = LoaderConfig();
    config.faults.strayBefore = command;
    config.faults.strayCount = 1;
    MakeRadio(config);
    // On the second pass the port is still open, so this only settles it again.
    OpenLink();
    int rc = kUntouched;
    EXPECT_EQ(radio_link::RadioSync(link_, &rc), 1) << "stray byte before command " << command;
    EXPECT_EQ(rc, kUntouched);
    EXPECT_EQ(radio_link::RadioIdentify(link_, id_.data(), &rc), 1) << "stray byte before command " << command;
    // Ends the session, so the next pass starts with a new hunt.
    ASSERT_EQ(radio_link::RadioEnd(link_, nullptr), 1);
  }
}

TEST_F(RadioProtocolTest, StrayByteBeforeTheSeedAckFailsTheIdentification) {
  // The one-byte ACK read of the seed (the loader's command 4) takes the stray byte for the answer.
  radio_sim::SimConfig config = LoaderConfig();
  // Commands 1 and 2 belong to the hunt, which leaves 3 for the identification request and 4 for
  // the seed. Unlike the hunt, this step does not read on past a wrong byte.
  config.faults.strayBefore = 4;
  config.faults.strayCount = 1;
  MakeRadio(config);
  OpenLink();
  int rc = kUntouched;
  ASSERT_EQ(radio_link::RadioSync(link_, &rc), 1);
  EXPECT_EQ(radio_link::RadioIdentify(link_, id_.data(), &rc), 0);
  EXPECT_EQ(rc, radio_link::ERR_RESPONSE);
  EXPECT_EQ(link_.m_nKey, 0);
}

// The pointer is checked before anything is sent. The untouched code lets a caller tell this from
// a bad answer, which sets ERR_RESPONSE.
TEST_F(RadioProtocolTest, NullBuffersFailWithoutACodeOrALineExchange) {
  OpenLink();
  int rc = kUntouched;
  EXPECT_EQ(radio_link::RadioIdentify(link_, nullptr, &rc), 0);
  EXPECT_EQ(radio_link::RadioReadVersion(link_, nullptr, &rc), 0);
  EXPECT_EQ(rc, kUntouched);
  EXPECT_TRUE(dev_->Wire().empty());
}

// The three seconds replace the caller's 800 ms for this wait only. WaitAck sends nothing, so
// bytes injected beforehand are still there to be read.
TEST_F(RadioProtocolTest, WaitAckWaitsThreeSecondsAndRestoresTheTimeout) {
  OpenLink();
  link_.SetReadTimeout(800);
  dev_->Inject({0x06});
  EXPECT_EQ(link_.WaitAck(), 1);
  dev_->Inject({0x15});
  EXPECT_EQ(link_.WaitAck(), 0);
  // With both earlier bytes consumed, the third wait finds no input and runs to its full length.
  const auto start = clock_.MonotonicMs();
  EXPECT_EQ(link_.WaitAck(), 0);
  EXPECT_EQ(clock_.MonotonicMs() - start, 3000u);
  EXPECT_EQ(link_.m_nReadTimeout, 800);
}

TEST_F(RadioProtocolTest, WaitAckUnscramblesWithTheKey) {
  OpenLink();
  link_.m_nKey = 0x21;
  // On the wire the ACK is 0x27, which the key turns back into 0x06.
  dev_->Inject({0x06 ^ 0x21});
  EXPECT_EQ(link_.WaitAck(), 1);
}

TEST_F(RadioProtocolTest, OpenPortOpensOnceAndAlwaysSettles) {
  int rc = kUntouched;
  ASSERT_EQ(radio_link::RadioOpenPort(link_, &rc), 1);
  ASSERT_EQ(radio_link::RadioOpenPort(link_, &rc), 1);
  EXPECT_EQ(dev_->OpenCount(), 1);
  EXPECT_EQ(dev_->ConfigureCount(), 1) << "an open port is not configured again";
  // Two calls of 50 ms each: the pause is made even when the port was already open.
  EXPECT_EQ(clock_.BusyWaitedMs(), 100u);
  EXPECT_EQ(rc, kUntouched);
}

TEST_F(RadioProtocolTest, OpenAndCloseFailuresGiveTheirCodes) {
  dev_->FailOpen(platform::SerialError::kNotFound);
  int rc = kUntouched;
  EXPECT_EQ(radio_link::RadioOpenPort(link_, &rc), 0);
  EXPECT_EQ(rc, radio_link::ERR_PORT_OPEN);
  // A failed open returns without the settling pause.
  EXPECT_EQ(clock_.BusyWaitedMs(), 0u);
  EXPECT_EQ(radio_link::RadioOpenPort(link_, nullptr), 0);

  // Reset because the failed open wrote its code here.
  rc = kUntouched;
  EXPECT_EQ(radio_link::RadioClosePort(link_, &rc), 1) << "closing a closed port succeeds";
  EXPECT_EQ(rc, kUntouched);

  dev_->FailOpen(platform::SerialError::kNone);
  ASSERT_EQ(radio_link::RadioOpenPort(link_, &rc), 1);
  dev_->FailClose(true);
  EXPECT_EQ(radio_link::RadioClosePort(link_, &rc), 0);
  EXPECT_EQ(rc, radio_link::ERR_PORT_CLOSE);
  // Even with the close reported as failed, the link counts as closed and can be opened again.
  EXPECT_EQ(link_.m_bOpen, 0);
}

// The frame text is the part of the settings that stays the same while the hunt changes the speed.
// A comma in first place does not count as the one after the speed, so ",9600,N" gives ",N".
// Without a usable comma the default ",N,8,2" is returned.
TEST(RadioComFrameText, FromTheFirstCommaAfterTheSpeed) {
  const std::pair<const char*, const char*> cases[] = {
      {"9600,N,8,2", ",N,8,2"}, {"19200,E,7,1", ",E,7,1"}, {",9600,N", ",N"}, {"9600", ",N,8,2"}, {"", ",N,8,2"}};
  radio_link::CRadioCom link;
  for (const auto& [settings, frame] : cases) {
    link.m_strSettings = settings;
    EXPECT_EQ(link.GetFrameText(), frame) << settings;
  }
}

// 23:59:59 gives the largest possible seed, 59 + 59 = 118, which fits in a byte. Taking a seed
// also clears the old key, shown by 0x77 becoming 0.
TEST(RadioComSeed, MinutePlusSecondAndZeroOnAPlainLink) {
  platform::VirtualClock clock({2024, 1, 1, 23, 59, 59});
  radio_link::CRadioCom link;
  link.UseClock(clock);
  link.m_nKey = 0x77;
  EXPECT_EQ(link.NewSeed(), 118);
  EXPECT_EQ(link.m_nKey, 0);
  EXPECT_EQ(link.GetSeed(), 118);
  link.m_bPlain = 1;
  EXPECT_EQ(link.NewSeed(), 0);
}

TEST(RadioComKey, DerivedFromBytes32To43AndSeed) {
  auto id = SampleId();
  // The neighbours on both sides of the range are changed. The sum must stay 0x8E, giving the key
  // 0x8E ^ 0x10 = 0x9E; a range off by one would take in an 0xFF and change it.
  id[31] = 0xFF;  // outside the key bytes
  id[44] = 0xFF;
  radio_link::CRadioCom link;
  link.m_nSeed = 0x10;
  link.DeriveKey(id.data());
  EXPECT_EQ(link.m_nKey, static_cast<std::uint8_t>(IdKeySum(id) ^ 0x10));
  // A zero seed is a case of its own: the key becomes 0, where a plain XOR would leave 0x8E.
  link.m_nSeed = 0;
  link.DeriveKey(id.data());
  EXPECT_EQ(link.m_nKey, 0);
}
