// The read-only identify session: the opening exchanges of a Write and 0x45, nothing erased or written, and
// what it tells about the radio and the image.
#include <string>
#include <vector>

#include "tests/update/write_fixture.h"

namespace {

// Runs Identify against the simulated radio once per case and checks that it reads the radio's
// data without changing the flash. A case sets the model and the connection; the test then
// compares the outcome, the loader's command log and the flash before and after. A model the image
// does not accept still counts as a success, with accepts false and a refusal text. In these cases
// it is the unanswered session that fails, with a cause.
struct IdentifyCase {
  const char* name;
  const char* model;
  bool connected;
  bool succeeded;
  int result;
  bool accepts;
  std::vector<std::string> commands;  // as the loader handled them
  // The refusal text when succeeded is true, else the cause; empty for an accepted model.
  std::string causeOrRefusal;
};

void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

class IdentifyTest : public WriteTest, public ::testing::WithParamInterface<IdentifyCase> {};

// Both models that answer expect this whole exchange: a refused model does not cut it short, and
// the end command still goes out.
const std::vector<std::string> kReadOnly = {"wake", "sync", "identify", "seed", "bootid", "ack", "version", "ack", "end"};

TEST_P(IdentifyTest, ReadsWithoutChangingAnything) {
  const IdentifyCase& c = GetParam();
  radio_sim::SimConfig config = radio_sim::DefaultConfig();
  config.identity = radio_sim::MakeIdentity(c.model, "520000123456");
  SimRadio& radio = MakeRadio(config);
  radio.SetConnected(c.connected);
  backend_.AnswerBox(ui::IDOK);  // the closing box of a failure
  // A copy, since the same flash is read again below and a view would compare the bytes with
  // themselves.
  const std::vector<std::uint8_t> before(radio.Flash().MutableBytes().begin(), radio.Flash().MutableBytes().end());
  update::IdentifyOutcome outcome;
  RunWrites([&](CZR7081_UpdaterDlg& dlg) { outcome = dlg.Identify(); }, {});
  EXPECT_EQ(outcome.succeeded, c.succeeded);
  EXPECT_EQ(outcome.result, c.result);
  EXPECT_EQ(outcome.imageAccepts, c.accepts);
  EXPECT_EQ(c.succeeded ? outcome.imageRefusal : outcome.cause, c.causeOrRefusal);
  EXPECT_EQ(radio.Commands(), c.commands) << radio.LogText();
  EXPECT_FALSE(dev_->IsOpen());
  const std::vector<std::uint8_t> after(radio.Flash().MutableBytes().begin(), radio.Flash().MutableBytes().end());
  EXPECT_TRUE(before == after) << "the flash is untouched";
  if (c.succeeded) {
    EXPECT_EQ(outcome.radio.model, c.model);
    EXPECT_EQ(outcome.radio.version, "E1.00.00");
    EXPECT_EQ(outcome.radio.baud, 9600u);
    EXPECT_TRUE(Boxes().empty()) << "no box when the radio answered";
  }
}

// Silent expects no commands because a disconnected SimRadio drops what is written before its
// engine can log it.
INSTANTIATE_TEST_SUITE_P(
    Radios, IdentifyTest,
    ::testing::Values(IdentifyCase{"FamilyE", "PZR7190E", true, true, radio_link::ERR_NONE, true, kReadOnly, ""},
                      IdentifyCase{"FamilyD", "PZR7190D", true, true, radio_link::ERR_NONE, false, kReadOnly,
                                   "model PZR7190D read from the radio; this image (version E1.00.00) accepts "
                                   "PZR7190E"},
                      IdentifyCase{"Silent", "PZR7190E", false, false, radio_link::ERR_SYNC, false, {},
                                   "no SYN at any speed (tried 9600, 19200, 4800, 2400, 1200, 38400, 57600 baud)"}),
    [](const ::testing::TestParamInfo<IdentifyCase>& p) { return std::string(p.param.name); });

}  // namespace
