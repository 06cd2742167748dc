/*
 * Feeds bytes to the simulated loader and checks its replies, its state and the flash behind it.
 * The usual path is a wake-up at the listening speed, answered with SYN, then a change to 19200,
 * answered with ACK, then identification, which settles the key for what follows. Connect and
 * Identify take a test through these steps, after which Cmd talks under the key, while Raw sends
 * at a speed the test names. The fixture's own key has to match the engine's, so a test that moves
 * one by hand must move the other. Faults are put into config before the first Connect.
 */
#include "tools/radio_sim/sim_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "build_settings.h"
#include "tests/sim/engine_fixture.h"

namespace radio_sim {
namespace {

const Bytes kAckOnly{kAck};
const Bytes kNakOnly{kNak};

TEST(SimConfig, DefaultsMatchTheSampleFirmwareAndTheBuild) {
  const SimConfig config = DefaultConfig();
  EXPECT_EQ(std::string(config.identity.begin(), config.identity.begin() + 8), "PZR7190E");
  // The part number fills 8 of the 16 bytes and the rest must stay 0xFF, the value of blank flash.
  for (int i = 8; i < 16; ++i) EXPECT_EQ(config.identity[i], 0xFF) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(config.version.data())), "E1.00.00");
  EXPECT_EQ(config.accessCode, hlx520::build::kBootAccessCode);
  EXPECT_EQ(config.listenSpeed, 9600u);
}

// With the sum at 0x80, seed 0x76 gives 0x80 ^ 0x76 = 0xF6. Seed 0 is a special case: the plain
// XOR would give 0x80, but the key must be 0 so that the link stays unscrambled.
TEST(SimConfig, KeyIsTheSerialSumXorTheSeedAndZeroForSeedZero) {
  IdentityBlock id = MakeIdentity("PZR7190E", "");
  for (int i = 32; i < 44; ++i) id[i] = 0x20;  // sum 0x180, taken to 8 bits 0x80
  EXPECT_EQ(DeriveKey(id, 0x00), 0x00);
  EXPECT_EQ(DeriveKey(id, 0x01), 0x81);
  EXPECT_EQ(DeriveKey(id, 0x76), 0xF6);
  id[44] = 0x55;  // bytes outside 32..43 do not count
  id[31] = 0x55;
  EXPECT_EQ(DeriveKey(id, 0x01), 0x81);
}

// Spaces and colons between bytes are skipped and both letter cases count, but the digits must
// fill the buffer exactly.
TEST(SimConfig, HexBytesParseExactly) {
  std::uint8_t out[3] = {};
  EXPECT_TRUE(ParseHexBytes("0a 0B:ff", out, 3));
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[2], 0xFF);
  EXPECT_FALSE(ParseHexBytes("0a0b", out, 3));      // too short
  EXPECT_FALSE(ParseHexBytes("0a0b0c0d", out, 3));  // too long
  EXPECT_FALSE(ParseHexBytes("0a0b0g", out, 3));    // not a digit
  EXPECT_FALSE(ParseHexBytes("0a0b0", out, 3));     // half a byte
}

// The wake-up is answered only when heard whole, at the loader's own speed, with its access code.
TEST_F(EngineTest, WakeUpIsHeardOnlyAtTheListeningSpeed) {
  struct Case {
    const char* what;
    unsigned listen;
    unsigned baud;
    bool codeRight;
    bool answered;
  };
  const Case cases[] = {
      {"default speed", 9600, 9600, true, true},      {"too fast", 9600, 19200, true, false},
      {"too slow", 9600, 4800, true, false},          {"wrong access code", 9600, 9600, false, false},
      {"a 4800 loader at 4800", 4800, 4800, true, true}, {"a 4800 loader at 9600", 4800, 9600, true, false},
  };
  for (const Case& c : cases) {
    config = DefaultConfig();
    config.listenSpeed = c.listen;
    // Each case gets its own engine, because an answered wake-up leaves the loader waiting for the
    // speed change.
    SimEngine engine(config, flash);
    Bytes wake = WakeUp();
    // One flipped bit in the access code is enough to keep the loader quiet.
    if (!c.codeRight) wake[7] ^= 0x01;
    engine.Receive(wake, c.baud);
    EXPECT_EQ(engine.TakeOutput(), c.answered ? Bytes{kSyn} : Bytes{}) << c.what;
    EXPECT_EQ(engine.State(), c.answered ? LoaderState::kAwaitingSpeed : LoaderState::kListening) << c.what;
  }
}

// The 0x00 breaks the first partial match, and the "FLA" after it is the start of a real wake-up.
// The second read carries on from its fourth byte, so the matcher has to restart after noise and
// keep its place between calls.
TEST_F(EngineTest, WakeUpMatchesAcrossReadsAfterLineNoise) {
  Bytes wake = WakeUp();
  EXPECT_TRUE(Raw({'F', 'L', 0x00, 'F', 'L', 'A'}, 9600).empty());
  EXPECT_EQ(Raw(Bytes(wake.begin() + 3, wake.end()), 9600), Bytes{kSyn});
}

// SYN goes out at the old speed, but the ACK is held until the line reports 19200. Neither staying
// at 9600 nor passing through 38400 may release it.
TEST_F(EngineTest, AckWaitsForTheLineToRunAtTheSessionSpeed) {
  ASSERT_EQ(Raw(WakeUp(), 9600), Bytes{kSyn});
  Engine().LineSpeed(9600);
  Engine().LineSpeed(38400);
  EXPECT_TRUE(Engine().TakeOutput().empty());
  Engine().LineSpeed(19200);
  EXPECT_EQ(Engine().TakeOutput(), kAckOnly);
  EXPECT_EQ(Engine().State(), LoaderState::kSession);
}

TEST_F(EngineTest, AbandonedWakeUpListensAgain) {
  ASSERT_EQ(Raw(WakeUp(), 9600), Bytes{kSyn});
  Engine().AbandonWakeUp();
  EXPECT_EQ(Engine().State(), LoaderState::kListening);
  // The speed that would have released the ACK must now do nothing, since the pending wake-up was
  // dropped.
  Engine().LineSpeed(19200);
  EXPECT_TRUE(Engine().TakeOutput().empty());
  EXPECT_TRUE(Raw({0x02}, 19200).empty());  // nothing is answered before the next wake-up
}

TEST_F(EngineTest, IdentificationAgreesTheKeyAndEverythingAfterIsScrambled) {
  // The updater's seed is minute plus second, so 118 (59 + 59, or 0x76) is the largest it can send
  // and 0 the smallest.
  for (std::uint8_t seed : {std::uint8_t{0x00}, std::uint8_t{0x21}, std::uint8_t{118}}) {
    Connect();
    const Bytes id = Cmd({0x02});
    EXPECT_TRUE(std::equal(id.begin(), id.end(), config.identity.begin())) << int{seed};
    EXPECT_EQ(Cmd({seed, kAck}), kAckOnly);
    const std::uint8_t expected = DeriveKey(config.identity, seed);
    EXPECT_EQ(Engine().Key(), expected) << int{seed};
    // Changed only after the seed was acknowledged: that ACK still travels under the old key, and
    // the new one applies from the next command on.
    key = expected;
    const Bytes version = Cmd({0x50});  // sent and answered under the key
    EXPECT_EQ(std::string(version.begin(), version.begin() + 8), "E1.00.00") << int{seed};
    EXPECT_EQ(Cmd({kAck}), kAckOnly);
    EXPECT_EQ(Cmd({0x45}), kAckOnly);
  }
}

// The seed counts only when an ACK byte follows it. Here 0x00 follows, so the loader answers NAK
// and both sides stay at key 0.
TEST_F(EngineTest, SeedWithoutAckIsRefusedAndKeepsKeyZero) {
  Connect();
  ASSERT_EQ(Cmd({0x02}).size(), 48u);
  EXPECT_EQ(Cmd({0x21, 0x00}), kNakOnly);
  EXPECT_EQ(Engine().Key(), 0);
}

TEST_F(EngineTest, BootIdentityAndVersionFromEachSource) {
  const std::uint8_t bootText[16] = {'B', 'O', 'O', 'T', '-', 'I', 'D', '-', '0', '1', '2', '3', '4', '5', '6', '7'};
  ASSERT_EQ(flash.Program(kBootIdAddress, bootText), FlashResult::kOk);
  const std::uint8_t versionText[8] = {'E', '2', '.', '0', '0', '.', '0', '1'};
  ASSERT_EQ(flash.Program(kVersionAddress, versionText), FlashResult::kOk);
  struct Case {
    const char* what;
    RecordSource source;
    std::uint8_t command;
    Bytes expected;
  };
  const Bytes fixed(16, 0x41);
  Bytes flashVersion(versionText, versionText + 8);
  // The flash holds 8 bytes of version text while the reply is 16 long, so the rest is expected as
  // zeros.
  flashVersion.resize(16, 0x00);
  const Case cases[] = {
      {"fixed boot identity", RecordSource::kFixed, 0x40, fixed},
      {"boot identity from flash", RecordSource::kFromFlash, 0x40, Bytes(bootText, bootText + 16)},
      {"boot identity not answered", RecordSource::kNoAnswer, 0x40, {}},
      {"fixed version", RecordSource::kFixed, 0x50, fixed},
      {"version from flash", RecordSource::kFromFlash, 0x50, flashVersion},
  };
  for (const Case& c : cases) {
    config = DefaultConfig();
    // Both sources are set alike, and the command byte picks which of the two records the case
    // reads.
    config.bootIdSource = config.versionSource = c.source;
    config.bootId.fill(0x41);
    config.version.fill(0x41);
    SimEngine engine(config, flash);
    engine.Receive(WakeUp(), 9600);
    engine.LineSpeed(19200);
    // Throws away the SYN and ACK of the connection, so that the next TakeOutput holds the
    // command's reply alone. No seed was sent, so the key is 0 and the bytes can be compared as
    // they are.
    engine.TakeOutput();
    const Bytes command{c.command};
    engine.Receive(command, 19200);
    EXPECT_EQ(engine.TakeOutput(), c.expected) << c.what;
  }
}

TEST_F(EngineTest, RecordsProgramTheFlashOrAreRefused) {
  Connect();
  Identify(0x33);
  ASSERT_EQ(Cmd(ErasePacket(0x004000)), kAckOnly);
  const Bytes data = {0x0A, 0x0B, 0xFF, 0x02};
  EXPECT_EQ(Cmd(RecordPacket(0x004000, data)), kAckOnly);
  EXPECT_EQ(flash.At(0x004000), 0x0A);
  EXPECT_EQ(flash.At(0x004003), 0x02);

  struct Case {
    const char* what;
    Bytes packet;
  };
  Bytes badSum = RecordPacket(0x004100, data);
  badSum.back() ^= 0x01;
  // Address 0x004100 with a count of 0 and a sum of 0. The sum is right for no data, so it is the
  // count that gets the record refused.
  Bytes zeroCount = {'X', 0x00, 0x41, 0x00, 0x00, 0x00};
  // Each packet breaks one rule. Writing 0xFF over 0x0A would need bits set again, 0x000200 lies
  // below the first erasable block at 0x000400, and four bytes from 0x01FFFE would run two past
  // the last address, 0x01FFFF.
  const Case refused[] = {
      {"sum does not match the data", badSum},
      {"no data bytes", zeroCount},
      {"over programmed bytes", RecordPacket(0x004000, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"inside the loader", RecordPacket(0x000200, data)},
      {"odd address", RecordPacket(0x004101, data)},
      {"past the end of the flash", RecordPacket(0x01FFFE, data)},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(Cmd(c.packet), kNakOnly) << c.what;
    EXPECT_EQ(Engine().State(), LoaderState::kSession) << c.what;  // a refusal keeps the session
  }
  EXPECT_EQ(flash.At(0x004100), 0xFF);  // the record with the bad sum was not programmed
  EXPECT_EQ(Cmd({kAck}), kAckOnly);     // and the parser is still in step
}

// The blank area is 0x4000 bytes of 0xFF, which add up to 0x3FC000, or 0xC000 in 16 bits. The
// backwards range comes with sum 0, what adding up nothing would give, so it has to be refused for
// its order and not for its sum.
TEST_F(EngineTest, AreaCheckComparesTheSumWithTheFlash) {
  Connect();
  Identify(0x10);
  EXPECT_EQ(Cmd(CheckPacket(0x004000, 0x007FFF, 0xC000)), kAckOnly);
  EXPECT_EQ(Cmd(CheckPacket(0x004000, 0x007FFF, 0xC001)), kNakOnly);
  EXPECT_EQ(Cmd(CheckPacket(0x008000, 0x020000, 0x8000)), kNakOnly);  // beyond the flash
  EXPECT_EQ(Cmd(CheckPacket(0x007FFF, 0x004000, 0x0000)), kNakOnly);  // backwards
}

TEST_F(EngineTest, EndAcknowledgesAndRestartsWithKeyZero) {
  Connect();
  Identify(0x44);
  // A key of 0 here would make the later check for a reset key prove nothing.
  ASSERT_NE(Engine().Key(), 0);
  EXPECT_EQ(Cmd({0x45}), kAckOnly);
  EXPECT_EQ(Engine().State(), LoaderState::kListening);
  EXPECT_EQ(Engine().Key(), 0);
  // The ACK to the end command was still read under the session's key. The fixture follows the
  // restart only now, so the silence below is not caused by a wrong key.
  key = 0;
  EXPECT_TRUE(Cmd({0x02}).empty());  // deaf until woken again
  Connect();
  EXPECT_EQ(Cmd({0x02}).size(), 48u);
}

// The full update erases block 0x000400 first and wakes the loader again; the same block erased at the
// end of the low area's run must not restart it.
TEST_F(EngineTest, FirstEraseOfTheFirstLowBlockRestartsTheLoader) {
  Connect();
  Identify(0x05);
  EXPECT_EQ(Cmd(ErasePacket(0x000400)), kAckOnly);
  EXPECT_EQ(Engine().State(), LoaderState::kListening);
  EXPECT_EQ(Engine().Key(), 0);

  Connect();
  Identify(0x06);
  // Runs down through 30 blocks of 0x200 bytes, so 0x000400 comes last. By then other erases have
  // gone before it in this session, and the loader must stay awake. The loop ends at 0x000200,
  // well before the unsigned counter could wrap.
  for (std::uint32_t block = 0x003E00; block >= 0x000400; block -= 0x200) {
    ASSERT_EQ(Cmd(ErasePacket(block)), kAckOnly) << block;
  }
  EXPECT_EQ(Engine().State(), LoaderState::kSession);
  EXPECT_EQ(Cmd(RecordPacket(0x000400, {1, 2, 3, 4})), kAckOnly);
}

TEST_F(EngineTest, EraseOutsideTheFlashIsRefused) {
  Connect();
  EXPECT_EQ(Cmd(ErasePacket(0x000000)), kNakOnly);
  EXPECT_EQ(Cmd(ErasePacket(0x020000)), kNakOnly);
  // An erase carries just the upper two address bytes, so this one means 0x004100, halfway into
  // the block at 0x004000.
  EXPECT_EQ(Cmd({'R', 0x00, 0x41}), kNakOnly);  // not a block boundary
}

TEST_F(EngineTest, FinishedOnlyAfterTheSessionThatCheckedTheHighAreaEnds) {
  // The fault counts end commands across sessions: the first is answered well, the second with
  // NAK.
  config.faults.badEnd = 2;
  Connect();
  Identify(0x07);
  EXPECT_EQ(Cmd(CheckPacket(0x004000, 0x007FFF, 0xC000)), kAckOnly);
  EXPECT_EQ(Cmd({0x45}), kAckOnly);
  EXPECT_FALSE(Engine().Finished());  // no high area in that session

  Connect();
  Identify(0x08);
  EXPECT_EQ(Cmd(CheckPacket(0x008000, 0x01FFFF, 0x8000)), kAckOnly);
  EXPECT_EQ(Cmd({0x45}), kNakOnly);  // the second end is answered badly
  EXPECT_FALSE(Engine().Finished());

  Connect();
  Identify(0x09);
  // The high area is checked again in this session, and this time the end is acknowledged. Both
  // are present together here for the first time.
  EXPECT_EQ(Cmd(CheckPacket(0x008000, 0x01FFFF, 0x8000)), kAckOnly);
  EXPECT_EQ(Cmd({0x45}), kAckOnly);
  EXPECT_TRUE(Engine().Finished());
}

// The record stops inside its address, so the parser is still waiting for more. The wake-up must
// get through all the same and not be swallowed as the rest of the record.
TEST_F(EngineTest, NewWakeUpMidSessionStartsAgainWithKeyZero) {
  Connect();
  Identify(0x50);
  Cmd({'X', 0x00, 0x40});  // a record cut short by an updater that gave up
  Connect();               // its next Write starts with the hunt at 9600
  EXPECT_EQ(Engine().Key(), 0);
  EXPECT_EQ(Cmd({0x02}).size(), 48u);
}

TEST_F(EngineTest, BytesAtAnotherSpeedAreNoise) {
  Connect();
  // Key 0 makes the raw 0x50 the same byte that Cmd would send, so the silence comes from the
  // speed alone. The full reply afterwards shows that the noise left nothing behind in the parser.
  Identify(0x00);
  EXPECT_TRUE(Raw({0x50}, 4800).empty());
  EXPECT_EQ(Cmd({0x50}).size(), 16u);
}

// The count is of records and not of addresses, so sending the refused record again makes it the
// third and it goes through, as an updater's retry would.
TEST_F(EngineTest, NakFaultRefusesOnlyTheNthRecord) {
  config.faults.nakRecord = 2;
  Connect();
  Identify(0x11);
  EXPECT_EQ(Cmd(RecordPacket(0x008000, {1, 2, 3, 4})), kAckOnly);
  EXPECT_EQ(Cmd(RecordPacket(0x008004, {1, 2, 3, 4})), kNakOnly);
  EXPECT_EQ(flash.At(0x008004), 0xFF);  // refused, so not programmed
  EXPECT_EQ(Cmd(RecordPacket(0x008004, {1, 2, 3, 4})), kAckOnly);
}

TEST_F(EngineTest, SilenceFaultLastsUntilTheNextWakeUp) {
  config.faults.silentAfter = 4;  // wake, sync, identify, seed
  Connect();
  Identify(0x12);
  EXPECT_TRUE(Cmd({0x40}).empty());
  EXPECT_TRUE(Cmd({0x50}).empty());
  // The second session also gets past four replies, yet its fifth is answered, so the count does
  // not start over with the wake-up.
  Connect();
  Identify(0x13);
  EXPECT_EQ(Cmd({0x50}).size(), 16u);  // the fault is spent
}

TEST_F(EngineTest, ShortIdentificationFaultHitsOnlyTheNthRequest) {
  config.faults.shortId = 1;
  config.faults.shortIdLength = 40;
  Connect();
  EXPECT_EQ(Cmd({0x02}).size(), 40u);
  Connect();
  Identify(0x21);
}

TEST_F(EngineTest, StrayBytesPrecedeTheNthReplyAndReachTheUpdaterAsZero) {
  config.faults.strayBefore = 5;  // wake, sync, identify, seed, version
  config.faults.strayCount = 2;
  Connect();
  Identify(0x14);
  Bytes reply = Cmd({0x50});
  // Two stray bytes and the 16 of the version. Cmd has already undone the key, so the zeros are
  // what the updater sees after unscrambling, and the real reply starts at index 2.
  ASSERT_EQ(reply.size(), 18u);
  EXPECT_EQ(reply[0], 0x00);
  EXPECT_EQ(reply[1], 0x00);
  EXPECT_EQ(reply[2], 'E');
  EXPECT_EQ(Cmd({kAck}), kAckOnly);
}

// The SYN is the first reply of all. The count of stray bytes is left at its default, which gives
// three.
TEST_F(EngineTest, StrayBytesBeforeTheSynOfTheWakeUp) {
  config.faults.strayBefore = 1;
  EXPECT_EQ(Raw(WakeUp(), 9600), (Bytes{0, 0, 0, kSyn}));
}

// The engine raises a request that its caller can poll. The record itself gets no reply and is not
// programmed.
TEST_F(EngineTest, DropFaultAsksForTheLineToDropAtTheNthRecord) {
  config.faults.dropAtRecord = 1;
  Connect();
  Identify(0x15);
  EXPECT_TRUE(Cmd(RecordPacket(0x008000, {1, 2, 3, 4})).empty());
  EXPECT_TRUE(Engine().LineDropRequested());
  EXPECT_EQ(flash.At(0x008000), 0xFF);
}

// The updater reads a failure although the loader has already restarted, so it must wake the
// loader before it can try again.
TEST_F(EngineTest, BadEndFaultAnswersNakButStillRestarts) {
  config.faults.badEnd = 1;
  Connect();
  Identify(0x16);
  EXPECT_EQ(Cmd({0x45}), kNakOnly);
  EXPECT_EQ(Engine().State(), LoaderState::kListening);
  Connect();
  Identify(0x17);
  EXPECT_EQ(Cmd({0x45}), kAckOnly);
}

// The order of a full update, three sessions long, with one record per area.
TEST_F(EngineTest, FullUpdateRunsThroughItsThreeSessions) {
  const Bytes low = {'B', 'O', 'O', 'T'};
  const Bytes mid = {1, 2, 3, 4};
  const Bytes high = {5, 6, 7, 8};
  Connect();
  Identify(0x31);
  EXPECT_EQ(Cmd({0x40}), Bytes(16, 0xFF));  // blank loader block: differs from any image
  EXPECT_EQ(Cmd({kAck}), kAckOnly);
  EXPECT_EQ(Cmd({0x50}).size(), 16u);
  EXPECT_EQ(Cmd({kAck}), kAckOnly);
  EXPECT_EQ(Cmd(ErasePacket(0x000400)), kAckOnly);
  ASSERT_EQ(Engine().State(), LoaderState::kListening);

  Connect();
  Identify(0x32);
  for (std::uint32_t block = 0x003E00; block >= 0x000400; block -= 0x200) Cmd(ErasePacket(block));
  EXPECT_EQ(Cmd(RecordPacket(0x003F20, low)), kAckOnly);
  // Blank, the 0x3C00 bytes sum to 0xC400. Four of them change from 0xFF to "BOOT", which takes
  // off 0x3FC and adds 0x134, leaving 0xC138. The cast keeps the 16 bits that the command carries.
  EXPECT_EQ(Cmd(CheckPacket(0x000400, 0x003FFF, static_cast<std::uint16_t>(0xC400 - 4 * 0xFF + 'B' + 'O' + 'O' + 'T'))),
            kAckOnly);
  EXPECT_EQ(Cmd({0x45}), kAckOnly);
  ASSERT_EQ(Engine().State(), LoaderState::kListening);
  EXPECT_FALSE(Engine().Finished());

  Connect();
  Identify(0x33);
  // All 224 blocks from the top down to 0x004000. The low area is left out, as the second session
  // has just written it.
  for (std::uint32_t block = 0x01FE00; block >= 0x004000; block -= 0x200) {
    ASSERT_EQ(Cmd(ErasePacket(block)), kAckOnly);
  }
  EXPECT_EQ(Engine().State(), LoaderState::kSession);
  EXPECT_EQ(Cmd(RecordPacket(0x004000, mid)), kAckOnly);
  EXPECT_EQ(Cmd(RecordPacket(0x01FFFC, high)), kAckOnly);
  // The same sum for the middle area: 0xC000 - 0x3FC + 10 = 0xBC0E. For the high area below it is
  // 0x8000 - 0x3FC + 26 = 0x7C1E.
  EXPECT_EQ(Cmd(CheckPacket(0x004000, 0x007FFF, static_cast<std::uint16_t>(0xC000 - 4 * 0xFF + 10))), kAckOnly);
  EXPECT_EQ(Cmd(CheckPacket(0x008000, 0x01FFFF, static_cast<std::uint16_t>(0x8000 - 4 * 0xFF + 26))), kAckOnly);
  EXPECT_EQ(Cmd({0x45}), kAckOnly);
  EXPECT_TRUE(Engine().Finished());
  EXPECT_EQ(flash.At(0x003F20), 'B');
  EXPECT_EQ(flash.At(0x01FFFF), 8);
}

// The wake-up and the speed change are numbered too, so the session's own commands start at 3. The
// positions given to the silence and stray byte faults are counted the same way.
TEST_F(EngineTest, LogHasOneNumberedLinePerCommand) {
  Connect();
  Identify(0x18);
  Cmd(ErasePacket(0x01FE00));
  Cmd(RecordPacket(0x01FE00, {1, 2, 3, 4}));
  Cmd(CheckPacket(0x004000, 0x007FFF, 0xC000));
  Cmd({0x45});
  const std::vector<std::string> log = Engine().TakeLog();
  const std::vector<std::string> expected = {
      "1 wake 9600 -> SYN",
      "2 sync 19200 -> ACK",
      "3 identify -> 48 bytes",
      "4 seed 0x18 key " + [this] {
        // The key depends on the identity in config, so the text is built from DeriveKey instead
        // of being written out. Four characters and the terminator fit in the buffer.
        char t[8];
        std::snprintf(t, sizeof t, "0x%02X", DeriveKey(config.identity, 0x18));
        return std::string(t);
      }() + " -> ACK",
      "5 erase 0x01FE00 -> ACK",
      "6 record 0x01FE00 4 -> ACK",
      "7 check 0x004000 0x007FFF 0xC000 flash 0xC000 -> ACK",
      "8 end -> ACK, restart",
  };
  EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace radio_sim
