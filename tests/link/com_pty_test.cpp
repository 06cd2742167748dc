// CCom on real pseudo-terminals pinned to COM numbers: open, exclusive open, settings seen from the far
// side, total timeout, key on the wire, port selection and the port search.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "link/port_search.h"
#include "link/radio_com.h"
#include "platform/port_map.h"
#include "testing/platform/pty.h"

namespace {

// Pins two pseudo-terminals to COM 3 and COM 7 and leaves com_ closed on 3, so each test decides
// when to open. The terminals are declared before com_ and therefore outlive it.
class PtyComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(a_.Ok());
    ASSERT_TRUE(b_.Ok());
    platform::PinPort(3, a_.Path());
    platform::PinPort(7, b_.Path());
    com_.SelectPort(3);
  }
  void TearDown() override {
    // Closed before the pins change, so the port is let go while its number still leads to the
    // terminal.
    com_.SetOpen(0);
    platform::PinPort(3, "");
    platform::PinPort(7, "");
  }

  test_pty::Pty a_;
  test_pty::Pty b_;
  radio_link::CRadioCom com_;
};

TEST_F(PtyComTest, OpensThePinnedDeviceWithTheDefaultLine) {
  ASSERT_EQ(com_.Open(), 1);
  EXPECT_EQ(com_.LastPath(), a_.Path());
  const termios tio = a_.Settings();
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  // CSTOPB set means two stop bits, and clear means one.
  EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(com_.IsRs232(), 1) << "a pseudo-terminal stands in for an RS-232 port";
}

// Pseudo-terminals always run 8 data bits without parity, so only speed and stop bits can be seen here.
TEST_F(PtyComTest, SettingsChangesReachTheLineAtOnce) {
  ASSERT_EQ(com_.Open(), 1);
  ASSERT_EQ(com_.SetSettings("19200, N, 8, 1"), 1);
  termios tio = a_.Settings();
  EXPECT_EQ(cfgetospeed(&tio), B19200);
  EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
  // Speed and stop bits both differ from the step before (9600 with 2, 19200 with 1, 4800 with 2),
  // so a change that did not reach the line would show.
  ASSERT_EQ(com_.SetSettings("4800,O,7,2"), 1);
  tio = a_.Settings();
  EXPECT_EQ(cfgetospeed(&tio), B4800);
  EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
}

// A forked child holds the port while the parent tries it. One pipe reports that the child has
// opened, the other tells it to leave, so the result does not depend on scheduling.
TEST_F(PtyComTest, PortHeldByAnotherProcessDoesNotOpen) {
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    radio_link::CCom holder;
    holder.SelectPort(3);
    const char ok = holder.Open() ? '1' : '0';
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(release[0], &c, 1);
    // Leaves without running destructors or the test framework's exit work in the child; the
    // system closes the held port.
    _exit(0);
  }
  char ok = 0;
  // Blocks until the child has tried its open; trying earlier could let the parent win the port.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  EXPECT_EQ(com_.Open(), 0);
  EXPECT_EQ(com_.m_bOpen, 0);
  EXPECT_EQ(com_.LastOpenError(), platform::SerialError::kBusy);
  (void)!write(release[1], "x", 1);
  int status = 0;
  // Waiting for the child to end makes sure its handle is gone before the second open.
  waitpid(child, &status, 0);
  EXPECT_EQ(com_.Open(), 1) << "free again once the other process has let go";
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(PtyComTest, ShortAnswerTimesOutAndStaysUnscrambled) {
  ASSERT_EQ(com_.Open(), 1);
  com_.SetReadTimeout(300);
  com_.m_nKey = 0x33;
  // 40 of the 48 bytes asked for, so the read can only end by its timeout.
  std::vector<std::uint8_t> sent(40);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(0x80 + i);
  a_.Send(sent);
  std::vector<std::uint8_t> buf(48, 0);
  const auto start = platform::RealClock().MonotonicMs();
  EXPECT_EQ(com_.Read(buf.data(), 48), 0);
  // Ten milliseconds of slack below the 300 asked, since this test runs on the real clock.
  EXPECT_GE(platform::RealClock().MonotonicMs() - start, 290u);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), buf.begin()));
}

TEST_F(PtyComTest, KeyAppliesOnTheWireBothWays) {
  ASSERT_EQ(com_.Open(), 1);
  com_.m_nKey = 0xA5;
  const std::uint8_t record[4] = {'X', 0x00, 0x01, 0xFF};
  ASSERT_EQ(com_.Write(record, 4), 1);
  // The key is XORed into each byte: 0x00 becomes A5, 0x01 becomes A4 and 0xFF becomes 5A.
  EXPECT_EQ(a_.Receive(4), (std::vector<std::uint8_t>{'X' ^ 0xA5, 0xA5, 0xA4, 0x5A}));
  a_.Send({0x06 ^ 0xA5});
  std::uint8_t b = 0;
  ASSERT_EQ(com_.Read(&b, 1), 1);
  EXPECT_EQ(b, 0x06);
}

TEST_F(PtyComTest, DroppedLineEndsAReadWithoutWaitingOut) {
  ASSERT_EQ(com_.Open(), 1);
  // With a 60 second timeout, returning within 30 shows that the hang-up ended the read and not
  // the clock.
  com_.SetReadTimeout(60000);
  a_.CloseMaster();
  std::uint8_t b = 0;
  const auto start = platform::RealClock().MonotonicMs();
  EXPECT_EQ(com_.Read(&b, 1), 0);
  EXPECT_LT(platform::RealClock().MonotonicMs() - start, 30000u);
  EXPECT_EQ(com_.WriteByte(0x06), 0);
}

TEST_F(PtyComTest, SelectPortMovesAnOpenPortToTheNewNumber) {
  ASSERT_EQ(com_.SetOpen(1), 1);
  ASSERT_EQ(com_.SelectPort(7), 1);
  EXPECT_EQ(com_.m_bOpen, 1);
  ASSERT_EQ(com_.WriteByte(0x45), 1);
  // The byte arrives at the second terminal, which proves the port was reopened and not just
  // renumbered.
  EXPECT_EQ(b_.Receive(1), (std::vector<std::uint8_t>{0x45}));
  ASSERT_EQ(com_.SetOpen(0), 1);
  EXPECT_EQ(com_.SelectPort(3), 1);
  EXPECT_EQ(com_.m_bOpen, 0);
}

TEST_F(PtyComTest, NumberWithoutADeviceFailsToOpen) {
  com_.SelectPort(250);
  EXPECT_EQ(com_.Open(), 0);
  EXPECT_EQ(com_.m_bOpen, 0);
}

TEST_F(PtyComTest, PortSearchFindsThePinnedNumbersInOrder) {
  const std::vector<int> found = radio_link::SearchPorts(com_, 1, 20);
  std::vector<int> pinned;
  // The machine may have serial ports of its own between 1 and 20, so only the pinned numbers are
  // compared.
  std::copy_if(found.begin(), found.end(), std::back_inserter(pinned), [](int n) { return n == 3 || n == 7; });
  EXPECT_EQ(pinned, (std::vector<int>{3, 7}));
  // The search works through com_ itself and leaves it on the last number of the range.
  EXPECT_EQ(com_.m_nPort, 20);
}

}  // namespace
