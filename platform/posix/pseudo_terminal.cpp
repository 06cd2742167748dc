/*
 * Opens a pseudo-terminal's master side, readies its slave and makes the line raw, stopping at the
 * first failed step with the error number in the result.
 */
#include "platform/posix/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <cerrno>

namespace platform {

PseudoTerminal OpenPseudoTerminal() {
  PseudoTerminal pty;
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master.Valid() || ::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0) {
    pty.error = errno;
    return pty;
  }
  char path[128] = {};
  // ptsname_r returns its error number, so errno is not read here.
  const int named = ::ptsname_r(master.Get(), path, sizeof path);
  if (named != 0) {
    pty.error = named;
    return pty;
  }
  // Settings made through the master are the slave's: one raw line for both ends.
  termios tio{};
  if (::tcgetattr(master.Get(), &tio) != 0) {
    pty.error = errno;
    return pty;
  }
  ::cfmakeraw(&tio);
  if (::tcsetattr(master.Get(), TCSANOW, &tio) != 0) {
    pty.error = errno;
    return pty;
  }
  // The master is handed over only once every step has worked.
  pty.master = std::move(master);
  pty.slavePath = path;
  return pty;
}

}  // namespace platform
