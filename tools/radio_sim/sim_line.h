#pragma once
// The simulated radio's end of the serial line: a pseudo-terminal whose slave path the updater opens.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace radio_sim {

// Owns one descriptor; closes it when replaced or destroyed.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return m_fd; }
  int Release();
  void Reset();
  explicit operator bool() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// How the updater has set the line up, read from the terminal it configured.
struct LineSettings {
  unsigned baud = 0;          // 0 when the speed is not one of the standard rates
  unsigned bitsPerChar = 10;  // start, data, parity and stop bits: the time one byte takes on a wire
};

class PtyLine {
 public:
  // Opens a pseudo-terminal in raw mode at initialBaud. The simulator keeps one slave descriptor of
  // its own, so the terminal and its settings outlive every open and close by the updater.
  bool Open(unsigned initialBaud, std::string& error);
  bool IsOpen() const { return static_cast<bool>(m_master); }
  const std::string& SlavePath() const { return m_slavePath; }
  int MasterFd() const { return m_master.Get(); }

  // The settings the updater last applied to the slave; a pty master reports its slave's termios.
  LineSettings Settings() const;
  // Lets go of the simulator's own slave descriptor and waits until the updater has closed its end too
  // (or until timeoutMs or stop), so that its last reply is read before the terminal goes away.
  void AwaitHangUp(int timeoutMs, const std::atomic<bool>& stop);
  bool WriteAll(std::span<const std::uint8_t> bytes);
  // The cable is pulled: both ends we hold are closed and the updater's descriptor goes dead.
  void Drop();

 private:
  UniqueFd m_master;
  UniqueFd m_slave;
  std::string m_slavePath;
};

// Standard termios speeds as bits per second, and back (0 when not a standard rate).
unsigned BaudOfSpeed(unsigned speed);
unsigned SpeedOfBaud(unsigned baud);

}  // namespace radio_sim
