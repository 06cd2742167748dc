// An in-memory serial device for exact protocol tests. Bytes written go to a peer (a callback that plays
// the radio); the peer answers by Inject()ing bytes, which later reads deliver. A read that finds fewer
// bytes than asked for takes its whole timeout on the device's clock (a virtual clock makes that free).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_device.h"

namespace platform {

class FakeSerialDevice final : public SerialDevice {
 public:
  using Peer = std::function<void(FakeSerialDevice& device, std::span<const std::uint8_t> written)>;

  explicit FakeSerialDevice(Clock& clock) : clock_(clock) {}

  // SerialDevice
  SerialError Open(const std::string& path) override;
  SerialError Close() override;
  bool IsOpen() const override;
  SerialError Configure(const LineSettings& settings) override;
  SerialError SetModemLines(bool dtr, bool rts) override;
  ReadResult Read(std::uint8_t* buf, std::size_t n, std::uint32_t timeoutMs) override;
  SerialError Write(const std::uint8_t* buf, std::size_t n) override;
  SerialError FlushInput() override;
  SerialCheck IsSerialPort() override;
  int LastErrno() const override;
  FailureCause LastCause() const override;

  using LineHook = std::function<void(FakeSerialDevice& device, const LineSettings& settings)>;

  // The far end: called with every write, as it appears on the wire.
  void SetPeer(Peer peer);
  // Called after every successful Configure, so a peer can react to speed changes.
  void SetLineHook(LineHook hook);
  // Puts bytes into the input queue, as if they had arrived on the line.
  void Inject(std::span<const std::uint8_t> bytes);
  void Inject(std::initializer_list<std::uint8_t> bytes) { Inject(std::span<const std::uint8_t>(bytes.begin(), bytes.size())); }

  // What happened on the line.
  LineSettings Settings() const;
  std::vector<LineSettings> SettingsHistory() const;  // every Configure, in order
  std::vector<std::uint8_t> Wire() const;             // every byte written, in order
  std::vector<std::vector<std::uint8_t>> Writes() const;  // one entry per Write call
  std::size_t Pending() const;                        // bytes waiting to be read
  std::size_t DroppedByFlush() const;                 // bytes FlushInput threw away
  bool Dtr() const;
  bool Rts() const;
  std::string Path() const;
  int OpenCount() const;
  int ConfigureCount() const;

  // Faults.
  void FailOpen(SerialError error);  // kNone = opens again
  // What the device says about its failures (the holders of a busy port, a setting it did not take).
  void SetFailureCause(FailureCause cause);
  void FailWrites(bool fail);
  void FailClose(bool fail);
  void FailConfigure(bool fail);
  void SetSerialPort(SerialCheck answer);  // what IsSerialPort() answers while open, kYes by default

 private:
  Clock& clock_;
  mutable std::recursive_mutex mutex_;
  Peer peer_;
  LineHook lineHook_;
  bool open_ = false;
  std::string path_;
  LineSettings settings_;
  std::vector<LineSettings> history_;
  std::vector<std::uint8_t> input_;
  std::vector<std::uint8_t> wire_;
  std::vector<std::vector<std::uint8_t>> writes_;
  std::size_t dropped_ = 0;
  bool dtr_ = false;
  bool rts_ = false;
  int opens_ = 0;
  int configures_ = 0;
  SerialError failOpen_ = SerialError::kNone;
  bool failWrites_ = false;
  bool failClose_ = false;
  bool failConfigure_ = false;
  SerialCheck serialPort_ = SerialCheck::kYes;
  FailureCause cause_;
};

}  // namespace platform
