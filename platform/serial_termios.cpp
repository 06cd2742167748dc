// The serial device on POSIX termios; the only file of the updater that sees termios.
//
// Process priority: reads on the original platform raised the process to the real-time priority class.
// An unprivileged Linux process has no such class, so this device leaves scheduling alone; a read sleeps
// in poll() and the kernel wakes it as bytes arrive, and the low-latency request below keeps USB adapters
// from holding a one-byte answer back. A read never fails because of priority.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/line_release.h"
#include "platform/serial_device.h"
#include "platform/serial_speed.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

// How long a write may make no progress before it counts as failed (no flow control is in use, so only
// a dead line stalls it).
constexpr int kWriteStallMs = 5000;

class TermiosDevice final : public SerialDevice {
 public:
  explicit TermiosDevice(Clock& clock) : clock_(clock) {}
  ~TermiosDevice() override { NoteLineClosed(fd_.Get()); }

  SerialError Open(const std::string& path) override {
    if (fd_.Valid()) (void)Close();
    if (path.empty()) return Fail(ENOENT);
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return Fail(errno);
    if (!::isatty(fd.Get())) return Fail(ENOTTY);
    // The advisory lock keeps out other cooperating programs even where TIOCEXCL is not honoured (root).
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return Fail(errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(fd.Get(), TIOCEXCL) != 0) return Fail(errno);
    RequestLowLatency(fd.Get());
    fd_ = std::move(fd);
    NoteLineOpened(fd_.Get());
    lastErrno_ = 0;
    return SerialError::kNone;
  }

  SerialError Close() override {
    if (!fd_.Valid()) return SerialError::kNone;
    NoteLineClosed(fd_.Get());
    ::ioctl(fd_.Get(), TIOCNXCL);
    return fd_.Reset() != 0 ? Fail(errno) : SerialError::kNone;
  }

  bool IsOpen() const override { return fd_.Valid(); }

  SerialError Configure(const LineSettings& s) override {
    const auto speed = SpeedOfBaud(s.baud);
    if (!speed || s.stopHalfBits == 3) return Fail(EINVAL);
    termios tio{};
    if (::tcgetattr(fd_.Get(), &tio) != 0) return Fail(errno);
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (s.dataBits) {
      case 5: tio.c_cflag |= CS5; break;
      case 6: tio.c_cflag |= CS6; break;
      case 7: tio.c_cflag |= CS7; break;
      default: tio.c_cflag |= CS8; break;
    }
    switch (s.parity) {
      case Parity::kNone: break;
      case Parity::kEven: tio.c_cflag |= PARENB; break;
      case Parity::kOdd: tio.c_cflag |= PARENB | PARODD; break;
      case Parity::kMark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
      case Parity::kSpace: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    if (s.stopHalfBits == 4) tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) return Fail(errno);
    if (::tcsetattr(fd_.Get(), TCSANOW, &tio) != 0) return Fail(errno);
    return SerialError::kNone;
  }

  SerialError SetModemLines(bool dtr, bool rts) override {
    int bits = TIOCM_DTR;
    if (::ioctl(fd_.Get(), dtr ? TIOCMBIS : TIOCMBIC, &bits) != 0 && !NoModemLines(errno)) return Fail(errno);
    bits = TIOCM_RTS;
    if (::ioctl(fd_.Get(), rts ? TIOCMBIS : TIOCMBIC, &bits) != 0 && !NoModemLines(errno)) return Fail(errno);
    return SerialError::kNone;
  }

  ReadResult Read(std::uint8_t* buf, std::size_t n, std::uint32_t timeoutMs) override {
    if (!fd_.Valid()) return {0, Fail(EBADF)};
    std::size_t got = 0;
    bool hungUp = false;
    const std::uint64_t deadline = clock_.MonotonicMs() + timeoutMs;
    while (got < n) {
      const ssize_t r = ::read(fd_.Get(), buf + got, n - got);
      if (r > 0) {
        got += static_cast<std::size_t>(r);
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && errno != EAGAIN) return {got, Fail(errno)};
      // Nothing to read after a hang-up: the far end is gone and waiting longer brings nothing.
      if (hungUp) return {got, Fail(SerialError::kHungUp, EIO)};
      const std::uint64_t now = clock_.MonotonicMs();
      if (now >= deadline) return {got, Fail(ETIMEDOUT)};
      pollfd p{fd_.Get(), POLLIN, 0};
      const int pr = ::poll(&p, 1, static_cast<int>(deadline - now));
      if (pr < 0 && errno != EINTR) return {got, Fail(errno)};
      hungUp = pr > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
    }
    return {got, SerialError::kNone};
  }

  SerialError Write(const std::uint8_t* buf, std::size_t n) override {
    if (!fd_.Valid()) return Fail(EBADF);
    std::size_t sent = 0;
    while (sent < n) {
      const ssize_t w = ::write(fd_.Get(), buf + sent, n - sent);
      if (w > 0) {
        sent += static_cast<std::size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno != EAGAIN) return Fail(errno);
      pollfd p{fd_.Get(), POLLOUT, 0};
      const int pr = ::poll(&p, 1, kWriteStallMs);
      if (pr == 0) return Fail(ETIMEDOUT);
      if (pr < 0 && errno != EINTR) return Fail(errno);
      if (pr > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLOUT)) return Fail(SerialError::kHungUp, EIO);
    }
    return SerialError::kNone;
  }

  SerialError FlushInput() override {
    return ::tcflush(fd_.Get(), TCIFLUSH) != 0 ? Fail(errno) : SerialError::kNone;
  }

  SerialCheck IsSerialPort() override {
    if (!fd_.Valid() || !::isatty(fd_.Get())) return SerialCheck::kCannotTell;
    // An on-board UART that the kernel probed and found absent reports type 0; everything else that is a
    // terminal (USB adapters, real UARTs, pseudo-terminals standing in for a radio) counts as RS-232.
    serial_struct ss{};
    if (::ioctl(fd_.Get(), TIOCGSERIAL, &ss) == 0 && ss.type == PORT_UNKNOWN) return SerialCheck::kNo;
    return SerialCheck::kYes;
  }

  int LastErrno() const override { return lastErrno_; }

 private:
  // Pseudo-terminals and some adapters have no modem lines; that is no reason to refuse the port.
  static bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL || err == ENOTSUP; }

  static void RequestLowLatency(int fd) {
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) != 0) return;
    ss.flags |= ASYNC_LOW_LATENCY;
    (void)::ioctl(fd, TIOCSSERIAL, &ss);  // not every driver has it; the line works either way
  }

  SerialError Fail(int err) { return Fail(SerialErrorOfErrno(err), err); }
  SerialError Fail(SerialError error, int err) {
    lastErrno_ = err;
    return error;
  }

  Clock& clock_;
  UniqueFd fd_;
  int lastErrno_ = 0;
};

}  // namespace

std::unique_ptr<SerialDevice> MakeTermiosDevice(Clock& clock) { return std::make_unique<TermiosDevice>(clock); }

}  // namespace platform
