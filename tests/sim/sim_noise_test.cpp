// Errors on the simulated line: the random noise each direction can carry, and the targeted bit error in
// the address of one erase command, with what the loader then erases or refuses.
#include "tools/radio_sim/sim_noise.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "tests/sim/engine_fixture.h"

namespace radio_sim {
namespace {

const Bytes kAckOnly{kAck};
const Bytes kNakOnly{kNak};

Bytes Counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

TEST(NoiseOptions, KindsAndDirectionsParse) {
  unsigned kinds = 0;
  EXPECT_TRUE(ParseNoiseKinds("flip", kinds));
  EXPECT_EQ(kinds, kNoiseFlip);
  EXPECT_TRUE(ParseNoiseKinds("dup,drop,byte,flip", kinds));
  EXPECT_EQ(kinds, kAllNoiseKinds);
  for (const char* bad : {"", "flip,", "flip,bits", "FLIP"}) {
    kinds = 99;
    EXPECT_FALSE(ParseNoiseKinds(bad, kinds)) << bad;
    EXPECT_EQ(kinds, 99u) << bad;
  }
  NoiseConfig config;
  EXPECT_TRUE(ParseNoiseDirection("up", config));
  EXPECT_TRUE(config.up && !config.down);
  EXPECT_TRUE(ParseNoiseDirection("down", config));
  EXPECT_TRUE(!config.up && config.down);
  EXPECT_TRUE(ParseNoiseDirection("both", config));
  EXPECT_TRUE(config.up && config.down);
  EXPECT_FALSE(ParseNoiseDirection("sideways", config));
}

// Every byte hit, one kind at a time: what each kind does to a byte.
TEST(LineNoise, EachKindChangesEveryByteItHits) {
  const Bytes sent = Counting(200);
  struct Case {
    unsigned kind;
    std::size_t arrives;
  };
  for (const Case c : {Case{kNoiseFlip, 200}, Case{kNoiseByte, 200}, Case{kNoiseDrop, 0}, Case{kNoiseDup, 400}}) {
    LineNoise noise(NoiseConfig{1.0, c.kind, true, true, 7});
    const Bytes heard = noise.Carry(sent, LineDirection::kUp);
    ASSERT_EQ(heard.size(), c.arrives) << c.kind;
    EXPECT_EQ(noise.Errors(LineDirection::kUp), 200u);
    EXPECT_EQ(noise.TakeLog().size(), 200u);
    for (std::size_t i = 0; i < sent.size() && c.kind != kNoiseDrop; ++i) {
      if (c.kind == kNoiseDup) {
        EXPECT_EQ(heard[2 * i], sent[i]);
        EXPECT_EQ(heard[2 * i + 1], sent[i]);
      } else {
        const int changed = std::popcount(static_cast<unsigned>(heard[i] ^ sent[i]));
        EXPECT_GE(changed, 1) << i;
        if (c.kind == kNoiseFlip) {
          EXPECT_EQ(changed, 1) << i;
        }
      }
    }
  }
}

TEST(LineNoise, OnlyTheChosenDirectionIsHit) {
  const Bytes sent = Counting(100);
  LineNoise down(NoiseConfig{1.0, kNoiseFlip, false, true, 1});
  EXPECT_EQ(down.Carry(sent, LineDirection::kUp), sent);
  EXPECT_NE(down.Carry(sent, LineDirection::kDown), sent);
  EXPECT_EQ(down.Errors(LineDirection::kUp), 0u);

  LineNoise clean(NoiseConfig{0.0, kAllNoiseKinds, true, true, 1});
  EXPECT_EQ(clean.Carry(sent, LineDirection::kUp), sent);
  EXPECT_TRUE(clean.TakeLog().empty());
}

// The rate holds over a long stream, a seed repeats its errors whatever the chunks, another seed does not.
TEST(LineNoise, RateAndSeedHold) {
  const Bytes sent = Counting(200000);
  LineNoise whole(NoiseConfig{1e-3, kNoiseFlip, true, true, 42});
  const Bytes once = whole.Carry(sent, LineDirection::kUp);
  EXPECT_GT(whole.Errors(LineDirection::kUp), 140u);  // 200 expected
  EXPECT_LT(whole.Errors(LineDirection::kUp), 260u);

  LineNoise chunked(NoiseConfig{1e-3, kNoiseFlip, true, true, 42});
  Bytes again;
  for (std::size_t at = 0; at < sent.size(); at += 333) {
    const Bytes part = chunked.Carry(std::span(sent).subspan(at, std::min<std::size_t>(333, sent.size() - at)),
                                     LineDirection::kUp);
    again.insert(again.end(), part.begin(), part.end());
  }
  EXPECT_EQ(again, once);

  LineNoise other(NoiseConfig{1e-3, kNoiseFlip, true, true, 43});
  EXPECT_NE(other.Carry(sent, LineDirection::kUp), once);
}

TEST(FlipEraseOption, TakesABlockOfTheMainAreasAndAMaskOfTheSentBytes) {
  Faults faults;
  std::string error;
  EXPECT_TRUE(ParseFlipErase("0x010400:0x010000", faults, error)) << error;
  EXPECT_EQ(faults.flipEraseAddress, 0x010400u);
  EXPECT_EQ(faults.flipEraseMask, 0x010000u);
  for (const char* bad : {"0x010400", "0x010400:", "0x010400:0", "0x010401:0x010000", "0x003E00:0x010000",
                          "0x020000:0x010000", "0x010400:0x000001", "0x010400:0x1000000", "x:0x010000"}) {
    EXPECT_FALSE(ParseFlipErase(bad, faults, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// What the loader does with an erase whose address bytes arrived with the mask's bits inverted.
TEST_F(EngineTest, AFlippedEraseAddressErasesWhatArrived) {
  struct Case {
    const char* what;
    std::uint32_t mask;
    Bytes reply;
    std::uint32_t erased;  // the block the loader erased, 0 for none
  };
  const Case cases[] = {
      {"into the low area", 0x010000, kAckOnly, 0x000400},
      {"into another main block", 0x008000, kAckOnly, 0x018400},
      {"beyond the flash", 0x020000, kNakOnly, 0},
      {"into the loader", 0x010400, kNakOnly, 0},
      {"off a block boundary", 0x000100, kNakOnly, 0},
  };
  for (const Case& c : cases) {
    flash = SimFlash();
    for (std::uint8_t& b : flash.MutableBytes()) b = 0x00;
    config.faults.flipEraseAddress = 0x010400;
    config.faults.flipEraseMask = c.mask;
    ResetEngine();
    Connect();
    Identify(0x31);
    ASSERT_EQ(Cmd(ErasePacket(0x01FE00)), kAckOnly) << c.what;
    EXPECT_EQ(Cmd(ErasePacket(0x010400)), c.reply) << c.what;
    EXPECT_EQ(flash.At(0x010400), 0x00) << c.what << ": the block that was meant is left as it was";
    if (c.erased != 0) {
      EXPECT_EQ(flash.At(c.erased + 0x1FF), 0xFF) << c.what;
    }
    EXPECT_EQ(Engine().State(), LoaderState::kSession) << c.what;
    EXPECT_EQ(Cmd(ErasePacket(0x010400)), kAckOnly) << c.what << ": the fault fires once";
    EXPECT_EQ(flash.At(0x010400), 0xFF) << c.what;
  }
}

// The session's first erase turned into the first low block restarts the loader, as that erase always does.
TEST_F(EngineTest, AFirstEraseFlippedIntoTheFirstLowBlockRestartsTheLoader) {
  config.faults.flipEraseAddress = 0x01FE00;
  config.faults.flipEraseMask = 0x01FA00;
  Connect();
  Identify(0x32);
  EXPECT_EQ(Cmd(ErasePacket(0x01FE00)), kAckOnly);
  EXPECT_EQ(Engine().State(), LoaderState::kListening);
}

}  // namespace
}  // namespace radio_sim
