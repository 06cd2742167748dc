// A pseudo-terminal for port tests: the test holds the master, the code under test opens the slave path.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_pty {

class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) == 0) path_ = name;
    // Raw on both sides, so bytes pass unchanged.
    termios tio{};
    if (::tcgetattr(master_, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(master_, TCSANOW, &tio);
    }
  }
  ~Pty() { CloseMaster(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool Ok() const { return master_ >= 0 && !path_.empty(); }
  const std::string& Path() const { return path_; }
  int Master() const { return master_; }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  void Send(const std::vector<std::uint8_t>& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t w = ::write(master_, bytes.data() + sent, bytes.size() - sent);
      if (w <= 0) return;
      sent += static_cast<std::size_t>(w);
    }
  }

  // Reads until n bytes arrived or timeoutMs passed without any.
  std::vector<std::uint8_t> Receive(std::size_t n, int timeoutMs = 5000) const {
    std::vector<std::uint8_t> out;
    while (out.size() < n) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) break;
      std::uint8_t buf[256];
      const ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
      if (r <= 0) break;
      out.insert(out.end(), buf, buf + r);
    }
    return out;
  }

  // The line settings the slave side applied, as the master sees them.
  termios Settings() const {
    termios tio{};
    ::tcgetattr(master_, &tio);
    return tio;
  }

 private:
  int master_ = -1;
  std::string path_;
};

}  // namespace test_pty
