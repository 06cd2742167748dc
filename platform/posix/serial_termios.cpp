// The serial device on POSIX termios; the only file of the updater that sees termios.
//
// Sharing: a port is opened only when no lock file of a running process and no other program's descriptor
// is on it (looked for before the open, which raises DTR, and again right after, for a program that came
// in between); while open, the device keeps a lock file of its own and the kernel's exclusive flag, so
// cooperating programs stay out as well.
//
// Process priority: reads on the original platform raised the process to the real-time priority class.
// An unprivileged Linux process has no such class, so this device leaves scheduling alone; a read sleeps
// in poll() and the kernel wakes it as bytes arrive, and the lowered adapter latency (adapter_latency.h)
// keeps USB adapters from holding a one-byte answer back. A read never fails because of priority.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/posix/adapter_latency.h"
#include "platform/posix/device_holders.h"
#include "platform/posix/line_release.h"
#include "platform/posix/serial_speed.h"
#include "platform/posix/serial_termios.h"
#include "platform/posix/system_terminals.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

// The line settings a terminal runs with, read back from its attributes.
LineSettings SettingsOf(const termios& tio) {
  LineSettings s;
  s.baud = BaudOfSpeed(::cfgetospeed(&tio)).value_or(0);
  switch (tio.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  const tcflag_t parity = tio.c_cflag & (PARENB | PARODD | CMSPAR);
  if ((parity & PARENB) == 0) s.parity = Parity::kNone;
  else if ((parity & CMSPAR) != 0) s.parity = (parity & PARODD) != 0 ? Parity::kMark : Parity::kSpace;
  else s.parity = (parity & PARODD) != 0 ? Parity::kOdd : Parity::kEven;
  s.stopHalfBits = (tio.c_cflag & CSTOPB) != 0 ? 4 : 2;
  return s;
}

// How long a write may make no progress before it counts as failed (no flow control is in use, so only
// a dead line stalls it).
constexpr int kWriteStallMs = 5000;

class TermiosDevice final : public SerialDevice {
 public:
  TermiosDevice(Clock& clock, TermiosOptions options) : clock_(clock), options_(std::move(options)) {}
  // A device dropped while open gives the adapter back as Close does.
  ~TermiosDevice() override { (void)Close(); }

  SerialError Open(const std::string& path) override {
    if (fd_.Valid()) (void)Close();
    cause_ = {};
    if (path.empty()) return Fail(ENOENT);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Fail(errno);
    if (!S_ISCHR(st.st_mode) || SysfsSaysNoTerminal(st.st_rdev) || IsSystemTerminal(DeviceNumberOf(path, st)))
      return Fail(ENOTTY);
    // Another program's lock or descriptor is looked for before the open, which would raise DTR on a line
    // that program is using.
    UucpLock lock;
    if (lock.Acquire(path, options_.lockDir) == UucpLock::Outcome::kHeld) {
      cause_.lockPid = lock.OwnerPid();
      cause_.lockFile = {lock.HeldAs() == UucpLock::Hold::kUnknown, lock.HeldAs() == UucpLock::Hold::kStaleKept,
                         lock.OwnerUser()};
      return Fail(SerialError::kBusy, EBUSY);
    }
    if (HeldByOthers(path)) return Fail(SerialError::kBusy, EBUSY);
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return Fail(errno);
    if (!::isatty(fd.Get())) return Fail(ENOTTY);
    // The advisory lock keeps out other cooperating programs even where TIOCEXCL is not honoured (root).
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return Fail(errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(fd.Get(), TIOCEXCL) != 0) return Fail(errno);
    // A program that opened the device between the first look and our open shares it now.
    if (HeldByOthers(path)) return Fail(SerialError::kBusy, EBUSY);
    latency_ = LowerLatency(fd.Get(), LatencyTimerFile(st.st_rdev), FlagsAccess());
    frameFixed_ = PseudoTerminalIndex(::major(st.st_rdev), ::minor(st.st_rdev)).has_value();
    fd_ = std::move(fd);
    lock_ = std::move(lock);
    NoteLineOpened(fd_.Get(), latency_);
    lastErrno_ = 0;
    return SerialError::kNone;
  }

  SerialError Close() override {
    if (!fd_.Valid()) return SerialError::kNone;
    NoteLineClosed(fd_.Get());
    RestoreLatency(fd_.Get(), latency_);
    latency_ = {};
    ::ioctl(fd_.Get(), TIOCNXCL);
    const int closed = fd_.Reset();
    const int err = errno;
    lock_.Release();
    return closed != 0 ? Fail(err) : SerialError::kNone;
  }

  bool IsOpen() const override { return fd_.Valid(); }

  SerialError Configure(const LineSettings& s) override {
    cause_ = {};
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
    if (options_.afterApply) options_.afterApply(fd_.Get());
    // tcsetattr succeeds when any one of the changes took, so what the driver kept is read back.
    termios kept{};
    if (::tcgetattr(fd_.Get(), &kept) != 0) return Fail(errno);
    const bool flow = (kept.c_cflag & CRTSCTS) != 0 || (kept.c_iflag & (IXON | IXOFF)) != 0;
    cause_.setting = SettingNotTaken(s, SettingsOf(kept), flow, frameFixed_);
    return cause_.setting.empty() ? SerialError::kNone : Fail(EINVAL);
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
      if (r < 0 && errno == ENODEV) return {got, Fail(SerialError::kHungUp, ENODEV)};  // the adapter was unplugged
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
      // A hung-up tty (an adapter unplugged, the far end of a pseudo-terminal gone) refuses writes with EIO
      // and polls as hung up: the cause is the hang-up, not a fault of the device. A USB serial driver whose
      // adapter has just been unplugged refuses them with ENODEV before the hang-up reaches the tty.
      if (w < 0 && errno == EIO && PollsHungUp()) return Fail(SerialError::kHungUp, EIO);
      if (w < 0 && errno == ENODEV) return Fail(SerialError::kHungUp, ENODEV);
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
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0) return SerialCheck::kCannotTell;
    const std::optional<TtyFacts> facts = TtyOfDevice(::major(st.st_rdev), ::minor(st.st_rdev), options_.sysRoot);
    const SerialInfoAnswer answer = options_.serialInfo ? options_.serialInfo(fd_.Get()) : AskSerialInfo(fd_.Get());
    return IsRs232Port(answer, facts ? &*facts : nullptr) ? SerialCheck::kYes : SerialCheck::kNo;
  }

  int LastErrno() const override { return lastErrno_; }
  FailureCause LastCause() const override { return cause_; }

 private:
  bool PollsHungUp() const {
    pollfd p{fd_.Get(), POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
  }

  // Pseudo-terminals and some adapters have no modem lines; that is no reason to refuse the port.
  static bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL || err == ENOTSUP; }

  static SerialInfoAnswer AskSerialInfo(int fd) {
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) != 0) return {errno, 0};
    return {0, ss.type};
  }

  SerialFlagsAccess FlagsAccess() const {
    return options_.serialFlags.get != nullptr && options_.serialFlags.set != nullptr ? options_.serialFlags
                                                                                       : KernelSerialFlags();
  }

  // The adapter's latency_timer attribute (FTDI adapters have one), empty when sysfs shows none.
  std::string LatencyTimerFile(dev_t device) const {
    const std::optional<TtyFacts> facts = TtyOfDevice(::major(device), ::minor(device), options_.sysRoot);
    return facts && !facts->latencyTimer.empty() ? facts->devicePath + "/latency_timer" : std::string();
  }

  // sysfs knows the device number and files it under another class than tty (a memory device, say).
  bool SysfsSaysNoTerminal(dev_t device) const {
    return SysfsKnowsDevice(::major(device), ::minor(device), options_.sysRoot) &&
           !TtyOfDevice(::major(device), ::minor(device), options_.sysRoot);
  }

  DeviceNumber DeviceNumberOf(const std::string& path, const struct stat& st) const {
    return options_.deviceNumber ? options_.deviceNumber(path) : DeviceNumber{::major(st.st_rdev), ::minor(st.st_rdev)};
  }

  bool HeldByOthers(const std::string& path) {
    cause_.holders = FindHolders(path, options_.procRoot);
    return !cause_.holders.empty();
  }

  SerialError Fail(int err) { return Fail(SerialErrorOfErrno(err), err); }
  SerialError Fail(SerialError error, int err) {
    lastErrno_ = err;
    return error;
  }

  Clock& clock_;
  TermiosOptions options_;
  UniqueFd fd_;
  UucpLock lock_;
  LatencyChange latency_;   // what the open put back on close
  bool frameFixed_ = false;  // a pseudo-terminal: 8 data bits and no parity whatever is asked
  int lastErrno_ = 0;
  FailureCause cause_;
};

}  // namespace

std::unique_ptr<SerialDevice> MakeTermiosDevice(Clock& clock, TermiosOptions options) {
  return std::make_unique<TermiosDevice>(clock, std::move(options));
}

std::unique_ptr<SerialDevice> MakeSystemDevice(Clock& clock) { return MakeTermiosDevice(clock); }

}  // namespace platform
