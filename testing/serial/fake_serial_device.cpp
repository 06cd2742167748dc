/*
 * Keeps both directions of a serial line in memory: Write records bytes and hands them to the
 * peer, Inject fills the input queue, and Read drains it. The peer and the line hook run on the
 * calling thread while mutex_ is held, and they call back into the device, which is why the mutex
 * is recursive. Answers injected there are already queued when Write or Configure returns. The
 * fault switches are consulted at the start of later calls and stay set until changed.
 */
#include "testing/serial/fake_serial_device.h"

#include <algorithm>

namespace platform {

// The path is kept even when opening fails, while opens_ counts successes only. Input and settings
// from an earlier session are not cleared.
SerialError FakeSerialDevice::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  path_ = path;
  if (failOpen_ != SerialError::kNone) return failOpen_;
  open_ = true;
  ++opens_;
  return SerialError::kNone;
}

SerialError FakeSerialDevice::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
  // The device counts as closed even when the close reports an error.
  return failClose_ ? SerialError::kIo : SerialError::kNone;
}

bool FakeSerialDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

SerialError FakeSerialDevice::Configure(const LineSettings& settings) {
  std::lock_guard lock(mutex_);
  if (!open_ || failConfigure_) return SerialError::kIo;
  settings_ = settings;
  history_.push_back(settings);
  ++configures_;
  // Runs after settings_ is stored, so a hook that asks for Settings() sees the new speed. A
  // failed Configure reaches neither the hook nor the history.
  if (lineHook_) lineHook_(*this, settings);
  return SerialError::kNone;
}

SerialError FakeSerialDevice::SetModemLines(bool dtr, bool rts) {
  std::lock_guard lock(mutex_);
  dtr_ = dtr;
  rts_ = rts;
  return open_ ? SerialError::kNone : SerialError::kIo;
}

// Delivers what is queued, up to n bytes. With 5 bytes queued, n of 16 and a timeout of 200, it
// returns 5 bytes and kTimeout after sleeping 200 ms on the clock; n of 0 succeeds at once.
ReadResult FakeSerialDevice::Read(std::uint8_t* buf, std::size_t n, std::uint32_t timeoutMs) {
  std::size_t got = 0;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return {0, SerialError::kIo};
    got = std::min(n, input_.size());
    std::copy_n(input_.begin(), got, buf);
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(got));
  }
  // Nothing more will arrive while this thread waits, so a short read lasts its whole timeout.
  if (got == n) return {got, SerialError::kNone};
  // Sleeps outside the locked block, so other threads can use the device meanwhile.
  clock_.Sleep(timeoutMs);
  return {got, SerialError::kTimeout};
}

SerialError FakeSerialDevice::Write(const std::uint8_t* buf, std::size_t n) {
  std::lock_guard lock(mutex_);
  if (!open_ || failWrites_) return SerialError::kIo;
  std::vector<std::uint8_t> bytes(buf, buf + n);
  wire_.insert(wire_.end(), bytes.begin(), bytes.end());
  // Recorded before the peer runs, so a peer that inspects Writes() finds the current write as the
  // last entry. A refused write leaves no trace.
  writes_.push_back(bytes);
  if (peer_) peer_(*this, bytes);
  return SerialError::kNone;
}

SerialError FakeSerialDevice::FlushInput() {
  std::lock_guard lock(mutex_);
  // Counts and drops the bytes even when the device is closed and the call reports kIo.
  dropped_ += input_.size();
  input_.clear();
  return open_ ? SerialError::kNone : SerialError::kIo;
}

SerialCheck FakeSerialDevice::IsSerialPort() {
  std::lock_guard lock(mutex_);
  return open_ ? serialPort_ : SerialCheck::kCannotTell;
}

// No operating system stands behind the fake, so no failure has an errno.
int FakeSerialDevice::LastErrno() const { return 0; }

FailureCause FakeSerialDevice::LastCause() const {
  std::lock_guard lock(mutex_);
  // Stays as last set; a later successful call does not reset it.
  return cause_;
}

void FakeSerialDevice::SetFailureCause(FailureCause cause) {
  std::lock_guard lock(mutex_);
  cause_ = std::move(cause);
}

void FakeSerialDevice::SetPeer(Peer peer) {
  std::lock_guard lock(mutex_);
  peer_ = std::move(peer);
}

void FakeSerialDevice::SetLineHook(LineHook hook) {
  std::lock_guard lock(mutex_);
  lineHook_ = std::move(hook);
}

void FakeSerialDevice::Inject(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // There is no open check: bytes injected while closed wait in the queue for a Read after the
  // next Open.
  input_.insert(input_.end(), bytes.begin(), bytes.end());
}

LineSettings FakeSerialDevice::Settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

std::vector<LineSettings> FakeSerialDevice::SettingsHistory() const {
  std::lock_guard lock(mutex_);
  // Returned as a copy, like the other records, so a test can examine it without the lock while
  // traffic goes on.
  return history_;
}

std::vector<std::uint8_t> FakeSerialDevice::Wire() const {
  std::lock_guard lock(mutex_);
  return wire_;
}

std::vector<std::vector<std::uint8_t>> FakeSerialDevice::Writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::size_t FakeSerialDevice::Pending() const {
  std::lock_guard lock(mutex_);
  return input_.size();
}

std::size_t FakeSerialDevice::DroppedByFlush() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

bool FakeSerialDevice::Dtr() const {
  std::lock_guard lock(mutex_);
  return dtr_;
}

bool FakeSerialDevice::Rts() const {
  std::lock_guard lock(mutex_);
  return rts_;
}

std::string FakeSerialDevice::Path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

int FakeSerialDevice::OpenCount() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

int FakeSerialDevice::ConfigureCount() const {
  std::lock_guard lock(mutex_);
  return configures_;
}

void FakeSerialDevice::FailOpen(SerialError error) {
  std::lock_guard lock(mutex_);
  // Affects later Open calls only; a device that is already open stays open.
  failOpen_ = error;
}

void FakeSerialDevice::FailWrites(bool fail) {
  std::lock_guard lock(mutex_);
  failWrites_ = fail;
}

void FakeSerialDevice::FailClose(bool fail) {
  std::lock_guard lock(mutex_);
  failClose_ = fail;
}

void FakeSerialDevice::FailConfigure(bool fail) {
  std::lock_guard lock(mutex_);
  failConfigure_ = fail;
}

void FakeSerialDevice::SetSerialPort(SerialCheck answer) {
  std::lock_guard lock(mutex_);
  serialPort_ = answer;
}

}  // namespace platform
