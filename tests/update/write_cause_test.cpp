// The cause line of every failure the simulated loader can make, as the Write words it for the front ends,
// and the wording of the link's answers on their own. The window shows none of it.
#include "update/write_cause.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "tests/update/write_fixture.h"
#include "update/version_check.h"

namespace {

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

struct CauseCase {
  const char* name;
  std::function<void(radio_sim::SimConfig&)> configure;
  bool preloadLowArea;  // main update instead of full
  bool asked;           // the question comes before the failure
  std::function<std::string(const CZR7081_UpdaterDlg&)> cause;
  std::function<void(SimRadio&)> setUp = nullptr;
};

void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

class WriteCauseTest : public WriteTest, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(WriteCauseTest, NamesTheStepAndWhy) {
  const CauseCase& c = GetParam();
  radio_sim::SimConfig config = radio_sim::DefaultConfig();
  if (c.configure) c.configure(config);
  SimRadio& radio = MakeRadio(config);
  if (c.setUp) c.setUp(radio);
  if (c.asked) backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg&) {
        if (c.preloadLowArea) PreloadLowArea();
      },
      {[&](CZR7081_UpdaterDlg& dlg) {
        EXPECT_FALSE(last_.succeeded);
        EXPECT_FALSE(last_.interrupted);
        EXPECT_EQ(last_.cause, c.cause(dlg)) << radio.LogText();
      }});
}

std::string Fixed(const char* text) { return text; }

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteCauseTest,
    ::testing::Values(
        CauseCase{
            "NoRadio", nullptr, false, false,
            [](auto&) { return Fixed("no SYN at any speed (tried 9600, 19200, 4800, 2400, 1200, 38400, 57600 baud)"); },
            [](SimRadio& r) { r.SetConnected(false); }},
        // The wake-up is command 1; everything after it goes unanswered, the ACK at 19200 first.
        CauseCase{"NoAckAfterTheSwitch", [](radio_sim::SimConfig& c) { c.faults.silentAfter = 1; }, false, false,
                  [](auto&) {
                    return Fixed(
                        "SYN at 9600 but no ACK after the switch to 19200; "
                        "no SYN at 19200, 4800, 2400, 1200, 38400, 57600");
                  }},
        CauseCase{"ShortIdentification", [](radio_sim::SimConfig& c) { c.faults.shortId = 1; }, false, false,
                  [](auto&) { return Fixed("short identification: 40/48 bytes received"); }},
        CauseCase{"WrongModel",
                  [](radio_sim::SimConfig& c) { c.identity = radio_sim::MakeIdentity("PZR7190D", "520000123456"); },
                  false, false,
                  [](auto&) {
                    return Fixed("model PZR7190D read from the radio; this image (version E1.00.00) accepts PZR7190E");
                  }},
        // Commands: wake, sync, identify, seed, bootid (5), then its ACK exchange goes unanswered.
        CauseCase{
            "BootIdentityNotAcknowledged", [](radio_sim::SimConfig& c) { c.faults.silentAfter = 5; }, false, false,
            [](auto&) {
              return Fixed("boot identity read, but its acknowledgement exchange failed: no answer within 1000 ms");
            }},
        CauseCase{"VersionNotRead", [](radio_sim::SimConfig& c) { c.faults.silentAfter = 6; }, false, false,
                  [](auto&) { return Fixed("version record not read: no answer within 1000 ms"); }},
        // Commands 1-9 are wake, sync, identify, seed, bootid, ack, version, ack and the low area's check.
        CauseCase{"UnacknowledgedErase", [](radio_sim::SimConfig& c) { c.faults.silentAfter = 9; }, true, true,
                  [](auto&) { return Fixed("erase of block 0x01FE00 not acknowledged: no answer within 3000 ms"); }},
        CauseCase{"NakOfARecord", [](radio_sim::SimConfig& c) { c.faults.nakRecord = 7; }, false, true,
                  [](const CZR7081_UpdaterDlg& d) {
                    return "record 7 of " + std::to_string(d.m_lowArea.size()) + " at " +
                           update::Address(d.m_lowArea[6].address) + " of the low area: answered 0x15 (NAK)";
                  }},
        // 20 records answered, the 21st not.
        CauseCase{"SilenceMidTransfer", [](radio_sim::SimConfig& c) { c.faults.silentAfter = 9 + 224 + 20; }, true,
                  true,
                  [](const CZR7081_UpdaterDlg& d) {
                    return "record 21 of " + std::to_string(d.m_midArea.size()) + " at " +
                           update::Address(d.m_midArea[20].address) + " of the middle area: no answer within 1000 ms";
                  }},
        // The first check, of the low area before the erases, may be refused; the second is the middle area's.
        CauseCase{"RefusedAreaCheck", [](radio_sim::SimConfig& c) { c.faults.refuseCheck = 2; }, true, true,
                  [](const CZR7081_UpdaterDlg& d) {
                    return "area check of the middle area refused (sent 0x004000-0x007FFF, sum " + Hex4(d.m_midSum) +
                           "): answered 0x15 (NAK)";
                  }},
        CauseCase{"BadAnswerToTheFinalEnd", [](radio_sim::SimConfig& c) { c.faults.badEnd = 1; }, true, true,
                  [](auto&) { return Fixed("end command (0x45) not acknowledged: answered 0x15 (NAK)"); }}),
    [](const ::testing::TestParamInfo<CauseCase>& p) { return std::string(p.param.name); });

TEST_F(WriteTest, AWriteThatSucceedsOrIsCanceledHasNoCause) {
  MakeRadio();
  backend_.AnswerBox(ui::IDCANCEL);  // the question
  backend_.AnswerBox(ui::IDOK);      // "Operation has been canceled"
  backend_.AnswerBox(ui::IDOK);      // second Write: the question
  backend_.AnswerBox(ui::IDOK);      // "Writing completed."
  RunWrites(nullptr, {[&](CZR7081_UpdaterDlg&) {
                        EXPECT_EQ(last_.result, radio_link::ERR_CANCELED);
                        EXPECT_EQ(last_.cause, "");
                      },
                      [&](CZR7081_UpdaterDlg&) {
                        EXPECT_TRUE(last_.succeeded);
                        EXPECT_EQ(last_.cause, "");
                        EXPECT_TRUE(last_.erased);
                      }});
}

// How an answer reads, from what the last read saw.
TEST(CauseWording, ReadsAndWrites) {
  using platform::SerialError;
  using Note = radio_link::CCom::ReadNote;
  const struct {
    Note read;
    const char* text;
  } reads[] = {
      {{1, 0, SerialError::kTimeout, 3000, 0}, "no answer within 3000 ms"},
      {{1, 1, SerialError::kNone, 1000, 0x15}, "answered 0x15 (NAK)"},
      {{1, 1, SerialError::kNone, 1000, 0x41}, "answered 0x41"},
      {{16, 10, SerialError::kTimeout, 1000, 0}, "10 of 16 bytes within 1000 ms"},
      {{1, 0, SerialError::kHungUp, 1000, 0}, "line hung up"},
      {{48, 20, SerialError::kHungUp, 1000, 0}, "line hung up"},
      {{1, 0, SerialError::kIo, 1000, 0}, "input/output error"},
  };
  for (const auto& r : reads) EXPECT_EQ(update::ReadProblem(r.read), r.text);
  EXPECT_EQ(update::WriteProblem(SerialError::kTimeout), "write stalled");
  EXPECT_EQ(update::WriteProblem(SerialError::kHungUp), "line hung up");
}

TEST(CauseWording, ModelAndIdentityTexts) {
  std::uint8_t id[48];
  std::fill(std::begin(id), std::end(id), 0xFF);
  std::memcpy(id, "PZR7190 ", 8);
  EXPECT_EQ(update::ModelText(id), "PZR7190");
  EXPECT_EQ(update::ModelCause(id, "E1.02.00", 0),
            "model PZR7190 read from the radio; this image (version E1.02.00) accepts PZR7190E");
  id[9] = 0x00;
  EXPECT_EQ(update::ModelText(id), "PZR7190 (bytes 8-15 not blank)");
  std::fill(id, id + 8, std::uint8_t{0xFF});
  EXPECT_EQ(update::ModelText(id), "(blank) (bytes 8-15 not blank)");
  EXPECT_EQ(update::AcceptedModels('V', 0), "PZR7190, PZR7190D");
  EXPECT_EQ(update::AcceptedModels('E', 2), "PZR7190, PZR7190D, PZR7190E");
  const std::uint8_t boot[16] = {'B', 'O', 'O', 'T', 0x01, 'X', 0x00, 'Y'};
  EXPECT_EQ(update::BootIdText(boot), "BOOT.X");
}

// The serial reads as its label when every byte is printable; one byte that is not keeps it all in hex.
TEST(CauseWording, SerialTextOrHex) {
  struct Case {
    const char* bytes12;
    const char* shown;
  };
  const Case cases[] = {
      {"520000123456", "520000123456"},
      {"52000012345\x01", "353230303030313233343501"},
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "FFFFFFFFFFFFFFFFFFFFFFFF"},
      {"AB 12-34/x~ ", "AB 12-34/x~ "},
  };
  for (const Case& c : cases) {
    std::uint8_t id[48] = {};
    std::memcpy(id + 32, c.bytes12, 12);
    EXPECT_EQ(update::SerialText(id), c.shown) << c.shown;
  }
}

}  // namespace
