/*
 * Creates a pseudo-terminal, keeps its master for traffic and one slave descriptor to hold the
 * terminal open, and reads the line settings back through the master. Open has to succeed before
 * bytes can be written. At the end, AwaitHangUp gives up the slave and waits for the other side to
 * close, while Drop closes both descriptors at once.
 */
#include "tools/radio_sim/sim_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/posix/pseudo_terminal.h"
#include "platform/posix/serial_speed.h"

namespace radio_sim {

bool PtyLine::Open(unsigned initialBaud, std::string& error) {
  const std::optional<speed_t> speed = platform::SpeedOfBaud(initialBaud);
  if (!speed) {
    error = "unsupported speed " + std::to_string(initialBaud);
    return false;
  }
  platform::PseudoTerminal pty = platform::OpenPseudoTerminal();
  if (!pty.Ok()) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(pty.error);
    return false;
  }
  platform::UniqueFd slave(::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave.Valid()) {
    error = "cannot open " + pty.slavePath + ": " + std::strerror(errno);
    return false;
  }
  termios tio{};
  if (::tcgetattr(slave.Get(), &tio) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return false;
  }
  // CLOCAL makes the terminal ignore modem control lines, and CREAD lets it receive.
  tio.c_cflag |= CLOCAL | CREAD | CSTOPB;  // the updater's own default frame, 8N2
  ::cfsetispeed(&tio, *speed);
  ::cfsetospeed(&tio, *speed);
  if (::tcsetattr(slave.Get(), TCSANOW, &tio) != 0) {
    error = std::string("cannot set the terminal: ") + std::strerror(errno);
    return false;
  }
  // The members are assigned only after every step has succeeded, so a failed Open leaves the
  // object as it was and the local descriptors close themselves.
  m_master = std::move(pty.master);
  m_slave = std::move(slave);
  m_slavePath = pty.slavePath;
  return true;
}

LineSettings PtyLine::Settings() const {
  LineSettings settings;
  termios tio{};
  if (!m_master.Valid() || ::tcgetattr(m_master.Get(), &tio) != 0) return settings;
  settings.baud = platform::BaudOfSpeed(::cfgetospeed(&tio)).value_or(0);
  unsigned dataBits = 8;
  switch (tio.c_cflag & CSIZE) {
    case CS5: dataBits = 5; break;
    case CS6: dataBits = 6; break;
    case CS7: dataBits = 7; break;
    default: break;
  }
  // One start bit is always counted; 8N2 gives 1 + 8 + 0 + 2 = 11, and 7E1 gives 1 + 7 + 1 + 1 =
  // 10.
  settings.bitsPerChar = 1 + dataBits + ((tio.c_cflag & PARENB) ? 1 : 0) + ((tio.c_cflag & CSTOPB) ? 2 : 1);
  return settings;
}

void PtyLine::AwaitHangUp(int timeoutMs, const std::atomic<bool>& stop) {
  m_slave.Reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (m_master.Valid() && !stop.load() && std::chrono::steady_clock::now() < deadline) {
    // No events are requested because poll reports POLLHUP regardless; the 10 ms limit brings the
    // loop back to check stop and the deadline.
    pollfd pfd{m_master.Get(), 0, 0};
    // The master reports a hang-up once no slave descriptor is open any more.
    if (::poll(&pfd, 1, 10) > 0 && (pfd.revents & POLLHUP) != 0) return;
  }
}

bool PtyLine::WriteAll(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_master.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the data, so the next one continues from here.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void PtyLine::Drop() {
  m_master.Reset();
  m_slave.Reset();
}

}  // namespace radio_sim
