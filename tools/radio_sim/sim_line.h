#pragma once
// The simulated radio's end of the serial line: a pseudo-terminal whose slave path the updater opens.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/posix/unique_fd.h"

namespace radio_sim {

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
  bool IsOpen() const { return m_master.Valid(); }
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
  platform::UniqueFd m_master;
  platform::UniqueFd m_slave;
  std::string m_slavePath;
};

}  // namespace radio_sim
