// A new pseudo-terminal: the caller holds the master, and whatever opens the slave path sees a terminal
// device, as it would see a serial port. The line starts raw, so bytes pass unchanged both ways.
#pragma once
#include <string>

#include "platform/posix/unique_fd.h"

namespace platform {

struct PseudoTerminal {
  UniqueFd master;
  std::string slavePath;
  int error = 0;  // errno of the step that failed; 0 when master and slavePath are set

  bool Ok() const { return error == 0; }
};

PseudoTerminal OpenPseudoTerminal();

}  // namespace platform
