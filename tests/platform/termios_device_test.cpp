// The termios device on pseudo-terminals: exclusive open, modem lines on a device without them, reads
// that return what arrived when the total timeout ends, and the failure each refusal reports.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/posix/serial_termios.h"
#include "testing/platform/pty.h"

namespace {

using platform::SerialError;

// Both devices live in one process, so the refusal has to hold between two objects here and not
// only between programs. The second device is then reused as it stands: a refused open leaves it
// closed and able to try again.
TEST(TermiosDevice, SecondOpenOfAHeldPortIsRefused) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto first = platform::MakeTermiosDevice(platform::RealClock());
  auto second = platform::MakeTermiosDevice(platform::RealClock());
  ASSERT_EQ(first->Open(pty.Path()), SerialError::kNone);
  EXPECT_EQ(second->Open(pty.Path()), SerialError::kBusy);
  EXPECT_EQ(second->LastErrno(), EBUSY);
  EXPECT_FALSE(second->IsOpen());
  // The holder has to close first; the same path then opens for the second device, and that
  // success resets its errno from EBUSY to 0.
  EXPECT_EQ(first->Close(), SerialError::kNone);
  EXPECT_EQ(second->Open(pty.Path()), SerialError::kNone);
  EXPECT_EQ(second->LastErrno(), 0);
}

// One device takes all three refusals in a row, so each cause must replace the one before it:
// ENOENT after the missing path, ENOTTY after /dev/null.
TEST(TermiosDevice, MissingAndNonTerminalPathsAreRefusedWithTheirCause) {
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  EXPECT_EQ(device->Open("/dev/hlx520-no-such-port"), SerialError::kNotFound);
  EXPECT_EQ(device->LastErrno(), ENOENT);
  EXPECT_EQ(device->Open(""), SerialError::kNotFound);
  EXPECT_EQ(device->Open("/dev/null"), SerialError::kNotATerminal);
  EXPECT_EQ(device->LastErrno(), ENOTTY);
  EXPECT_FALSE(device->IsOpen());
  // With no port open there is nothing to ask, so the answer is neither yes nor no.
  EXPECT_EQ(device->IsSerialPort(), platform::SerialCheck::kCannotTell);
}

TEST(TermiosDevice, ModemLinesOnAPseudoTerminalAreNotAnError) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  ASSERT_EQ(device->Open(pty.Path()), SerialError::kNone);
  // A pseudo-terminal has no modem lines to set, and the device must treat that as success, or no
  // test could open and use one like a real port.
  EXPECT_EQ(device->SetModemLines(true, false), SerialError::kNone);
  EXPECT_EQ(device->IsSerialPort(), platform::SerialCheck::kYes);
}

TEST(TermiosDevice, UnsupportedSettingsAreRefused) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  ASSERT_EQ(device->Open(pty.Path()), SerialError::kNone);
  // The last field counts half stop bits: 2 is one stop bit, 3 is one and a half, 4 is two. Here
  // only the speed is at fault.
  EXPECT_EQ(device->Configure({12345, platform::Parity::kNone, 8, 2}), SerialError::kUnsupported);
  EXPECT_EQ(device->Configure({9600, platform::Parity::kNone, 8, 3}), SerialError::kUnsupported)
      << "one and a half stop bits";
  EXPECT_EQ(device->Configure({115200, platform::Parity::kNone, 8, 2}), SerialError::kNone);
}

TEST(TermiosDevice, ReadReturnsWhatArrivedByTheDeadline) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  ASSERT_EQ(device->Open(pty.Path()), SerialError::kNone);
  pty.Send({1, 2, 3});
  std::uint8_t buf[8] = {};
  // Eight bytes are asked and three arrive, so the read runs to its 300 ms limit and reports the
  // timeout together with the count; the partial data stays in the buffer.
  EXPECT_EQ(device->Read(buf, 8, 300), (platform::ReadResult{3, SerialError::kTimeout}));
  EXPECT_EQ(buf[2], 3);
  pty.Send({4, 5});
  EXPECT_EQ(device->Read(buf, 2, 5000), (platform::ReadResult{2, SerialError::kNone}))
      << "a complete read returns at once";
}

TEST(TermiosDevice, ReadAndWriteOnALineWhoseFarEndIsGoneReportAHangUp) {
  test_pty::Pty pty;
  ASSERT_TRUE(pty.Ok());
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  ASSERT_EQ(device->Open(pty.Path()), SerialError::kNone);
  pty.Send({7});
  pty.CloseMaster();
  std::uint8_t buf[4] = {};
  const platform::ReadResult read = device->Read(buf, 4, 5000);
  // Closing the master may discard the byte still queued, so a count of 0 or 1 is accepted; the
  // error must be the hang-up either way.
  EXPECT_LE(read.count, 1u);
  EXPECT_EQ(read.error, SerialError::kHungUp) << "a dead line does not wait out the deadline";
  EXPECT_EQ(device->Write(buf, 1), SerialError::kHungUp) << "the kernel refuses the write with EIO";
}

// The device is never opened, so reads and writes fail as plain I/O errors, not as a timeout or a
// hang-up.
TEST(TermiosDevice, OperationsOnAClosedDeviceFail) {
  auto device = platform::MakeTermiosDevice(platform::RealClock());
  std::uint8_t b = 0;
  EXPECT_EQ(device->Read(&b, 1, 10).error, SerialError::kIo);
  EXPECT_EQ(device->Write(&b, 1), SerialError::kIo);
  EXPECT_EQ(device->Close(), SerialError::kNone) << "closing a closed device is no failure";
}

}  // namespace
