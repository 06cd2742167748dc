// The console's input on POSIX: a line waits in poll() on both the input and the interrupt descriptor.
#include "ui/console/console_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ui::console_input {

std::optional<std::string> ReadLineUnlessInterrupted(std::FILE* in, int interruptFd) {
  const int fd = in ? ::fileno(in) : -1;
  if (fd < 0 || interruptFd < 0) return ReadLine(in);
  std::string line;
  for (;;) {
    pollfd fds[2] = {{interruptFd, POLLIN, 0}, {fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (fds[0].revents != 0) return std::nullopt;
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (c == '\n') return line;
    line.push_back(c);
  }
}

bool IsTerminal(std::FILE* stream) { return stream && ::isatty(::fileno(stream)) == 1; }

}  // namespace ui::console_input
