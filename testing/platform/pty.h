// A pseudo-terminal for port tests: the test holds the master, the code under test opens the slave path.
#pragma once
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/pseudo_terminal.h"

namespace test_pty {

class Pty {
 public:
  Pty() : pty_(platform::OpenPseudoTerminal()) {}

  bool Ok() const { return pty_.Ok(); }
  const std::string& Path() const { return pty_.slavePath; }
  int Master() const { return pty_.master.Get(); }
  void CloseMaster() { pty_.master.Reset(); }

  void Send(const std::vector<std::uint8_t>& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t w = ::write(Master(), bytes.data() + sent, bytes.size() - sent);
      if (w <= 0) return;
      sent += static_cast<std::size_t>(w);
    }
  }

  // Reads until n bytes arrived or timeoutMs passed without any.
  std::vector<std::uint8_t> Receive(std::size_t n, int timeoutMs = 5000) const {
    std::vector<std::uint8_t> out;
    while (out.size() < n) {
      pollfd p{Master(), POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) break;
      std::uint8_t buf[256];
      const ssize_t r = ::read(Master(), buf, std::min(sizeof buf, n - out.size()));
      if (r <= 0) break;
      out.insert(out.end(), buf, buf + r);
    }
    return out;
  }

  // The line settings the slave side applied, as the master sees them.
  termios Settings() const {
    termios tio{};
    ::tcgetattr(Master(), &tio);
    return tio;
  }

 private:
  platform::PseudoTerminal pty_;
};

}  // namespace test_pty
