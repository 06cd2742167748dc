// The progress bar through a full update, and the transfer worker on its own: skipped records, an empty
// area, a refused record.
#include <string>
#include <vector>

#include "tests/update/write_fixture.h"

namespace {

// Checks the progress bar and the bytes sent, from the log of the scripted backend and the writes
// kept by the fake serial device. Two tests run a whole Write against the simulated loader and
// look at the results afterwards. The one between them opens the link itself, puts a fixed answer
// in the loader's place and calls the transfer steps directly. The bar's lines are compared in
// order, so a missing, repeated or extra step fails.
std::vector<std::string> BarLines(const ui::ScriptedBackend& backend) {
  std::vector<std::string> lines;
  for (const std::string& line : backend.Log()) {
    if (line.starts_with("range 1002 ") || line.starts_with("pos 1002 ")) lines.push_back(line);
  }
  return lines;
}

// Writes two '1' characters per counted byte but stops at 256, so a count of 129 is over the limit
// by its count alone.
firmware::FirmwareRecord Record(std::int32_t address, std::int32_t count) {
  firmware::FirmwareRecord r;
  r.address = address;
  r.count = count;
  for (std::int32_t i = 0; i < 2 * count && i < 256; ++i) r.data[i] = '1';
  return r;
}

// Every write is answered with `answer`.
void AnswerEveryWrite(platform::FakeSerialDevice& dev, std::uint8_t answer) {
  dev.SetPeer([answer](platform::FakeSerialDevice& d, std::span<const std::uint8_t>) { d.Inject({answer}); });
  // The simulated loader had set this hook too; left in place, it could inject answers of its own
  // on a speed change.
  dev.SetLineHook(nullptr);
}

}  // namespace

TEST_F(WriteTest, TheBarRunsOverTheLowAreaThenStartsAgainForTheMainAreas) {
  MakeRadio();
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites([&](CZR7081_UpdaterDlg&) { backend_.ClearLog(); },
            {[&](CZR7081_UpdaterDlg&) { EXPECT_TRUE(last_.succeeded); }});
  const int L = static_cast<int>(dlg_.m_lowArea.size());
  const int M = static_cast<int>(dlg_.m_midArea.size());
  const int H = static_cast<int>(dlg_.m_highArea.size());
  ASSERT_GT(L, 0);
  ASSERT_GT(M, 0);
  ASSERT_GT(H, 0);
  ASSERT_LE(L, M + H) << "the fixture assumes the new range keeps the low area's last position";

  // With L = 2 and M + H = 3 the lines are range 0..5, positions 1 and 2, range 0..3, positions 0
  // to 3, then 0. The middle and high areas share one range, so the position runs on from one to
  // the other.
  std::vector<std::string> expected{"range 1002 0.." + std::to_string(L + M + H)};
  for (int p = 1; p <= L; ++p) expected.push_back("pos 1002 " + std::to_string(p));
  expected.push_back("range 1002 0.." + std::to_string(M + H));
  for (int p = 0; p <= M + H; ++p) expected.push_back("pos 1002 " + std::to_string(p));
  expected.push_back("pos 1002 0");  // emptied at the end
  EXPECT_EQ(BarLines(backend_), expected);
}

TEST_F(WriteTest, SkippedRecordsAdvanceTheBarAndAnEmptyAreaSucceedsAtOnce) {
  MakeRadio();
  RunWrites(
      [&](CZR7081_UpdaterDlg& dlg) {
        ASSERT_EQ(radio_link::TheLink().SetOpen(1), 1);
        AnswerEveryWrite(*dev_, 0x06);
        dlg.m_progress.SetRange32(0, 20);
        dlg.m_progressPos = 3;
        // Counts 0 and 129 are skipped, 2 and 4 are sent: two writes, yet four steps take the bar
        // from 3 to 7.
        dlg.m_midArea = {Record(0x4000, 0), Record(0x4000, 2), Record(0x4004, 129), Record(0x4004, 4)};
        const std::size_t writesBefore = dev_->Writes().size();
        backend_.ClearLog();
        int rc = 777;
        EXPECT_EQ(dlg.StepSendMidArea(&rc), 1);
        EXPECT_EQ(rc, 777) << "a transfer never writes a code";
        EXPECT_EQ(dlg.m_progressPos, 7);
        EXPECT_EQ(dev_->Writes().size() - writesBefore, 2u) << "only the records of 1 to 128 bytes go out";
        EXPECT_EQ(BarLines(backend_), (std::vector<std::string>{"pos 1002 3", "pos 1002 4", "pos 1002 5", "pos 1002 6",
                                                                "pos 1002 7"}));

        dlg.m_highArea.clear();
        EXPECT_EQ(dlg.StepSendHighArea(&rc), 1);
        EXPECT_EQ(dlg.m_progressPos, 7);

        // The middle area still holds its four records, so the refusal meets the first one that is
        // sent, the record of 2 bytes.
        AnswerEveryWrite(*dev_, 0x15);
        EXPECT_EQ(dlg.StepSendMidArea(&rc), 0);
        EXPECT_EQ(dlg.m_progressPos, 7) << "a failed transfer leaves the base as it was";
        EXPECT_EQ(rc, 777);
        radio_link::TheLink().SetOpen(0);
      },
      {});
}

TEST_F(WriteTest, ExactBytesOfTheFlashCommandsOnAPlainLink) {
  MakeRadio();
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  RunWrites(
      [&](CZR7081_UpdaterDlg& dlg) {
        PreloadLowArea();
        dlg.m_settings.plainLink = 1;
      },
      {[&](CZR7081_UpdaterDlg&) { EXPECT_TRUE(last_.succeeded); }});
  const auto writes = dev_->Writes();
  using Bytes = std::vector<std::uint8_t>;
  // The preloaded low area makes this a main update, so the erases start at the top block,
  // 0x01FE00. Blocks are 0x200 apart: 0x01FE00 - 223 * 0x200 = 0x004000, the last of the 224.
  const auto firstErase = std::find(writes.begin(), writes.end(), Bytes{0x52, 0x01, 0xFE});
  ASSERT_NE(firstErase, writes.end());
  EXPECT_EQ(*(firstErase + 1), (Bytes{0x52, 0x01, 0xFC}));
  EXPECT_EQ(*(firstErase + 223), (Bytes{0x52, 0x00, 0x40}));

  const auto& first = dlg_.m_midArea.front();
  const Bytes& record = *(firstErase + 224);
  // Five header bytes, the data and one closing byte. The middle area ends at 0x7FFF, hence the
  // 0x00 before the two address bytes.
  ASSERT_EQ(record.size(), static_cast<std::size_t>(first.count) + 6);
  EXPECT_EQ(Bytes(record.begin(), record.begin() + 5),
            (Bytes{0x58, 0x00, static_cast<std::uint8_t>(first.address >> 8), static_cast<std::uint8_t>(first.address),
                   static_cast<std::uint8_t>(first.count)}));

  // The low area's check in four writes right before the first erase, as at its end.
  const Bytes lowSum{static_cast<std::uint8_t>(dlg_.m_lowSum >> 8), static_cast<std::uint8_t>(dlg_.m_lowSum)};
  const std::vector<Bytes> lowCheck{{0xF3}, {0x00, 0x04, 0x00}, {0x00, 0x3F, 0xFF}, lowSum};
  ASSERT_GE(firstErase - writes.begin(), 4);
  EXPECT_EQ(std::vector<Bytes>(firstErase - 4, firstErase), lowCheck);

  // The middle, high and low area checks in four writes each, the end, nothing after.
  const std::size_t records = dlg_.m_midArea.size() + dlg_.m_highArea.size();
  // Each record takes one write, so the closing checks begin 224 erases and all the records after
  // the first erase.
  auto check = firstErase + 224 + static_cast<std::ptrdiff_t>(records);
  // Three checks of four writes and the single end byte make 13.
  ASSERT_EQ(writes.end() - check, 13);
  EXPECT_EQ(check[0], Bytes{0xF3});
  EXPECT_EQ(check[1], (Bytes{0x00, 0x40, 0x00}));
  EXPECT_EQ(check[2], (Bytes{0x00, 0x7F, 0xFF}));
  EXPECT_EQ(check[3], (Bytes{static_cast<std::uint8_t>(dlg_.m_midSum >> 8), static_cast<std::uint8_t>(dlg_.m_midSum)}));
  EXPECT_EQ(check[4], Bytes{0xF3});
  EXPECT_EQ(check[5], (Bytes{0x00, 0x80, 0x00}));
  EXPECT_EQ(check[6], (Bytes{0x01, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<Bytes>(check + 8, check + 12), lowCheck);
  EXPECT_EQ(check[12], Bytes{0x45});
}
