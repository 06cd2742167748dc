// CCom on the fake device: the key both ways, exact reads under a total timeout, input dropped before
// writes, settings text, and the open/close/select semantics the window and the Write steps rely on.
#include <vector>

#include "tests/link/link_fixture.h"

using platform::FakeSerialDevice;

using ComTest = FakeLinkTest;

// XOR is its own inverse, so one key serves both directions: 0x12 goes out as 0x48, and 0x5A comes
// in as 0x00.
TEST_F(ComTest, KeyScramblesEveryByteBothWays) {
  OpenLink();
  link_.m_nKey = 0x5A;
  const std::uint8_t out[3] = {0x00, 0xFF, 0x12};
  ASSERT_EQ(link_.Write(out, 3), 1);
  EXPECT_EQ(dev_->Writes().back(), (std::vector<std::uint8_t>{0x5A, 0xA5, 0x48}));
  EXPECT_EQ(out[1], 0xFF) << "the caller's buffer stays as it was";
  ASSERT_EQ(link_.WriteByte(0x06), 1);
  EXPECT_EQ(dev_->Writes().back(), (std::vector<std::uint8_t>{0x5C}));

  // Injected after the writes, because a write drops input that is still unread.
  dev_->Inject({0x5A, 0xA5});
  std::uint8_t in[2] = {};
  ASSERT_EQ(link_.Read(in, 2), 1);
  EXPECT_EQ(in[0], 0x00);
  EXPECT_EQ(in[1], 0xFF);
}

TEST_F(ComTest, KeyZeroPassesBytesUnchanged) {
  OpenLink();
  const std::uint8_t out[2] = {0x02, 0x45};
  ASSERT_EQ(link_.Write(out, 2), 1);
  EXPECT_EQ(dev_->Writes().back(), (std::vector<std::uint8_t>{0x02, 0x45}));
}

// The timeout covers the whole read and is not restarted by arriving bytes. Unscrambling happens
// only on a complete read: with key 0x33 the first byte, 0x01, would otherwise have become 0x32.
TEST_F(ComTest, ShortReadFailsAfterTheWholeTimeoutAndLeavesBytesUnscrambled) {
  OpenLink();
  link_.m_nKey = 0x33;
  link_.SetReadTimeout(3000);
  std::vector<std::uint8_t> arrived(40);
  for (std::size_t i = 0; i < arrived.size(); ++i) arrived[i] = static_cast<std::uint8_t>(i + 1);
  dev_->Inject(arrived);
  std::vector<std::uint8_t> buf(48, 0);
  const auto before = clock_.MonotonicMs();
  EXPECT_EQ(link_.Read(buf.data(), 48), 0);
  // The virtual clock allows an exact comparison here.
  EXPECT_EQ(clock_.MonotonicMs() - before, 3000u);
  EXPECT_TRUE(std::equal(arrived.begin(), arrived.end(), buf.begin()));
}

// Dropping old input keeps a late answer from being taken for the reply to the next command. Both
// WriteByte and Write do it.
TEST_F(ComTest, UnreadInputIsDroppedBeforeEveryWrite) {
  OpenLink();
  dev_->Inject({0x16, 0x06});
  ASSERT_EQ(link_.WriteByte(0x02), 1);
  EXPECT_EQ(dev_->DroppedByFlush(), 2u);
  dev_->Inject({0x99});
  const std::uint8_t two[2] = {1, 2};
  ASSERT_EQ(link_.Write(two, 2), 1);
  // The counter is a running total: two bytes from the first write and one from the second.
  EXPECT_EQ(dev_->DroppedByFlush(), 3u);
  std::uint8_t b = 0;
  EXPECT_EQ(link_.Read(&b, 1), 0) << "a byte that came before a write is never delivered";
}

// The limit is 2000 bytes inclusive. A larger write is refused as a whole, with nothing sent, so
// the far side never sees a truncated packet.
TEST_F(ComTest, WriteLargerThanTheTransmitBufferIsRefused) {
  OpenLink();
  std::vector<std::uint8_t> big(2001, 0xAA);
  EXPECT_EQ(link_.Write(big.data(), 2001), 0);
  EXPECT_TRUE(dev_->Wire().empty());
  EXPECT_EQ(link_.Write(big.data(), 2000), 1);
  EXPECT_EQ(dev_->Wire().size(), 2000u);
}

// The link is deliberately left unopened, and the calls must return 0 without touching the wire.
TEST_F(ComTest, OperationsOnAClosedPortFail) {
  std::uint8_t b = 0;
  EXPECT_EQ(link_.Read(&b, 1), 0);
  EXPECT_EQ(link_.WriteByte(1), 0);
  EXPECT_EQ(link_.Write(&b, 1), 0);
  EXPECT_TRUE(dev_->Wire().empty());
}

TEST_F(ComTest, OpenConfiguresLineAndModemLines) {
  OpenLink();
  EXPECT_EQ(link_.m_bOpen, 1);
  const platform::LineSettings s = dev_->Settings();
  EXPECT_EQ(s.baud, 9600u);
  EXPECT_EQ(s.parity, platform::Parity::kNone);
  EXPECT_EQ(s.dataBits, 8);
  EXPECT_EQ(s.StopBits(), 2);
  EXPECT_TRUE(dev_->Dtr());
  EXPECT_FALSE(dev_->Rts());
}

// Settings are kept as text and applied at the next open, or immediately on an open port. A text
// that cannot be read returns 0 before the device is touched.
TEST_F(ComTest, SettingsTextLosesItsBlanksAndAppliesAtOnceOnlyWhenOpen) {
  EXPECT_EQ(link_.SetSettings("19200, N, 8, 1"), 1);
  EXPECT_EQ(link_.m_strSettings, "19200,N,8,1");
  EXPECT_EQ(dev_->ConfigureCount(), 0) << "stored only while closed";
  OpenLink();
  EXPECT_EQ(dev_->Settings().baud, 19200u);
  EXPECT_EQ(dev_->Settings().StopBits(), 1);
  EXPECT_EQ(link_.SetSettings("4800,E,7,2"), 1);
  EXPECT_EQ(dev_->Settings().baud, 4800u);
  EXPECT_EQ(dev_->Settings().parity, platform::Parity::kEven);
  EXPECT_EQ(link_.SetSettings("fast,N,8,1"), 0);
  EXPECT_EQ(dev_->Settings().baud, 4800u) << "unreadable text leaves the line as it was";
}

// SetOpen asks for a state, not an action, so repeating a request succeeds without a second open,
// configuration or close.
TEST_F(ComTest, SetOpenOnAnOpenPortLeavesTheDeviceAlone) {
  OpenLink();
  const int configures = dev_->ConfigureCount();
  EXPECT_EQ(link_.SetOpen(1), 1);
  EXPECT_EQ(dev_->OpenCount(), 1);
  EXPECT_EQ(dev_->ConfigureCount(), configures);
  EXPECT_EQ(link_.SetOpen(0), 1);
  EXPECT_EQ(link_.m_bOpen, 0);
  EXPECT_EQ(link_.SetOpen(0), 1);
}

TEST_F(ComTest, SelectPortReopensAnOpenPortAndOnlyStoresOnAClosedOne) {
  EXPECT_EQ(link_.SelectPort(5), 1);
  EXPECT_EQ(link_.m_nPort, 5);
  EXPECT_EQ(dev_->OpenCount(), 0);
  // 0x100 has low byte 0, which keeps port 5, while 0x107 has low byte 7 and selects port 7.
  EXPECT_EQ(link_.SelectPort(0x100), 1);
  EXPECT_EQ(link_.m_nPort, 5) << "only the low 8 bits count; 0 keeps the number";
  EXPECT_EQ(link_.SelectPort(0x107), 1);
  EXPECT_EQ(link_.m_nPort, 7);

  OpenLink();
  const int configures = dev_->ConfigureCount();
  // Selecting 0 on an open port keeps the number but still closes and reopens it, so the open
  // count goes from 1 to 2.
  EXPECT_EQ(link_.SelectPort(0), 1);
  EXPECT_EQ(link_.m_nPort, 7);
  EXPECT_EQ(dev_->OpenCount(), 2);
  EXPECT_EQ(dev_->ConfigureCount(), configures + 1) << "settings applied again on the new handle";
}

// The cause is kept apart from the return value, so a caller can ask for it after the failed call.
// It describes the latest open only.
TEST_F(ComTest, OpenFailureLeavesThePortClosedAndKeepsTheCause) {
  dev_->FailOpen(platform::SerialError::kBusy);
  EXPECT_EQ(link_.Open(), 0);
  EXPECT_EQ(link_.m_bOpen, 0);
  EXPECT_EQ(link_.LastOpenError(), platform::SerialError::kBusy);
  dev_->FailOpen(platform::SerialError::kNone);
  EXPECT_EQ(link_.Open(), 1);
  EXPECT_EQ(link_.LastOpenError(), platform::SerialError::kNone) << "a later open clears the cause";
}

TEST_F(ComTest, OpenKeepsWhatTheDeviceSaidAboutItsRefusal) {
  const platform::FailureCause held{{{4711, "minicom"}}, 0, "", {}};
  dev_->FailOpen(platform::SerialError::kBusy);
  dev_->SetFailureCause(held);
  EXPECT_EQ(link_.Open(), 0);
  EXPECT_EQ(link_.LastOpenCause(), held);

  // Settings the adapter did not take fail the open after the device opened, with the setting named.
  const platform::FailureCause refused{{}, 0, "stop bits: 2 asked, 1 kept", {}};
  dev_->FailOpen(platform::SerialError::kNone);
  dev_->FailConfigure(true);
  dev_->SetFailureCause(refused);
  // The error now comes from the second stage of Open: the device opened, but its configuration
  // failed.
  EXPECT_EQ(link_.Open(), 0);
  EXPECT_EQ(link_.LastOpenError(), platform::SerialError::kUnsupported);
  EXPECT_EQ(link_.LastOpenCause(), refused);

  dev_->FailConfigure(false);
  // The failed configuration left the port open, so it has to be closed before a fresh open can be
  // tried.
  link_.SetOpen(0);
  EXPECT_EQ(link_.Open(), 1);
  EXPECT_EQ(link_.LastOpenError(), platform::SerialError::kNone);
}

// A return of 0 from Open does not mean the port is closed. The open flag follows the device, so
// the caller's usual SetOpen(0) still releases it; with the flag cleared, that call would skip the
// close and leave the device held.
TEST_F(ComTest, ConfigurationFailureAfterOpenLeavesThePortOpenForTheClosingStep) {
  dev_->FailConfigure(true);
  EXPECT_EQ(link_.Open(), 0);
  EXPECT_EQ(link_.m_bOpen, 1);
  EXPECT_TRUE(dev_->IsOpen());
  EXPECT_EQ(link_.SetOpen(0), 1);
  EXPECT_FALSE(dev_->IsOpen());
}

// If the flag stayed set, a later SetOpen(1) would take the port for open and do nothing.
TEST_F(ComTest, CloseFailureStillClearsTheOpenFlag) {
  OpenLink();
  dev_->FailClose(true);
  EXPECT_EQ(link_.Close(), 0);
  EXPECT_EQ(link_.m_bOpen, 0);
}

TEST_F(ComTest, IsRs232FollowsTheDevicesAnswer) {
  OpenLink();
  // Measured as a difference, because OpenLink has already spent settling time on the same
  // counter.
  const auto busy = clock_.BusyWaitedMs();
  EXPECT_EQ(link_.IsRs232(), 1);
  EXPECT_EQ(clock_.BusyWaitedMs() - busy, 50u);
  dev_->SetSerialPort(platform::SerialCheck::kNo);
  EXPECT_EQ(link_.IsRs232(), 0);
  // An undecided answer counts as no, and so does a closed port below, even though the device
  // would say yes.
  dev_->SetSerialPort(platform::SerialCheck::kCannotTell);
  EXPECT_EQ(link_.IsRs232(), 0);
  dev_->SetSerialPort(platform::SerialCheck::kYes);
  link_.SetOpen(0);
  EXPECT_EQ(link_.IsRs232(), 0);
}

TEST_F(ComTest, DelayBusyWaitsOnTheClock) {
  link_.Delay(250);
  // The port was never opened, so the counter holds this delay alone.
  EXPECT_EQ(clock_.BusyWaitedMs(), 250u);
  EXPECT_EQ(clock_.SleptMs(), 0u);
}
