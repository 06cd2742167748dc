#pragma once
// The updater's end of a simulator's pseudo-terminal, driven directly through termios so that the tests
// of the simulator depend on nothing of the updater's own link.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/serial_speed.h"
#include "platform/posix/unique_fd.h"

namespace radio_sim {

class PtyClient {
 public:
  bool Open(const std::string& path) {
    m_fd = platform::UniqueFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    return m_fd.Valid();
  }

  void Close() { m_fd.Reset(); }

  bool SetLine(unsigned baud, bool twoStopBits = true, bool sevenEven = false) {
    const std::optional<speed_t> speed = platform::SpeedOfBaud(baud);
    termios tio{};
    if (!speed || ::tcgetattr(m_fd.Get(), &tio) != 0) return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE);
    tio.c_cflag |= sevenEven ? (CS7 | PARENB) : CS8;
    if (twoStopBits) tio.c_cflag |= CSTOPB;
    ::cfsetispeed(&tio, *speed);
    ::cfsetospeed(&tio, *speed);
    return ::tcsetattr(m_fd.Get(), TCSANOW, &tio) == 0;
  }

  // Drops unread input first, as the updater does before every write.
  bool Write(const std::vector<std::uint8_t>& bytes) {
    ::tcflush(m_fd.Get(), TCIFLUSH);
    return ::write(m_fd.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Up to n bytes within the total timeout; ended early by end of file or an error (dead line).
  std::vector<std::uint8_t> Read(std::size_t n, int timeoutMs, bool* lineDead = nullptr) {
    std::vector<std::uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd pfd{m_fd.Get(), POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
      std::uint8_t buf[256];
      const ssize_t got = ::read(m_fd.Get(), buf, std::min(sizeof buf, n - out.size()));
      if (got <= 0) {
        if (lineDead != nullptr) *lineDead = true;
        break;
      }
      out.insert(out.end(), buf, buf + got);
    }
    return out;
  }

 private:
  platform::UniqueFd m_fd;
};

}  // namespace radio_sim
