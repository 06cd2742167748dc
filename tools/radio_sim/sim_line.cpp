#include "tools/radio_sim/sim_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace radio_sim {
namespace {

struct SpeedPair {
  speed_t speed;
  unsigned baud;
};
constexpr SpeedPair kSpeeds[] = {
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Reset();
    m_fd = other.Release();
  }
  return *this;
}

int UniqueFd::Release() { return std::exchange(m_fd, -1); }

void UniqueFd::Reset() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

unsigned BaudOfSpeed(unsigned speed) {
  for (const SpeedPair& p : kSpeeds) {
    if (p.speed == speed) return p.baud;
  }
  return 0;
}

unsigned SpeedOfBaud(unsigned baud) {
  for (const SpeedPair& p : kSpeeds) {
    if (p.baud == baud) return p.speed;
  }
  return 0;
}

bool PtyLine::Open(unsigned initialBaud, std::string& error) {
  const speed_t speed = SpeedOfBaud(initialBaud);
  if (speed == 0) {
    error = "unsupported speed " + std::to_string(initialBaud);
    return false;
  }
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master || ::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char path[128];
  if (::ptsname_r(master.Get(), path, sizeof path) != 0) {
    error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  UniqueFd slave(::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave) {
    error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  termios tio{};
  if (::tcgetattr(slave.Get(), &tio) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return false;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD | CSTOPB;  // the updater's own default frame, 8N2
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(slave.Get(), TCSANOW, &tio) != 0) {
    error = std::string("cannot set the terminal: ") + std::strerror(errno);
    return false;
  }
  m_master = std::move(master);
  m_slave = std::move(slave);
  m_slavePath = path;
  return true;
}

LineSettings PtyLine::Settings() const {
  LineSettings settings;
  termios tio{};
  if (!m_master || ::tcgetattr(m_master.Get(), &tio) != 0) return settings;
  settings.baud = BaudOfSpeed(::cfgetospeed(&tio));
  unsigned dataBits = 8;
  switch (tio.c_cflag & CSIZE) {
    case CS5: dataBits = 5; break;
    case CS6: dataBits = 6; break;
    case CS7: dataBits = 7; break;
    default: break;
  }
  settings.bitsPerChar = 1 + dataBits + ((tio.c_cflag & PARENB) ? 1 : 0) + ((tio.c_cflag & CSTOPB) ? 2 : 1);
  return settings;
}

void PtyLine::AwaitHangUp(int timeoutMs, const std::atomic<bool>& stop) {
  m_slave.Reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (m_master && !stop.load() && std::chrono::steady_clock::now() < deadline) {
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
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void PtyLine::Drop() {
  m_master.Reset();
  m_slave.Reset();
}

}  // namespace radio_sim
