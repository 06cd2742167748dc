// How one Write ended, as the dialog's Write returns it. Front ends report from this value alone, never from
// the state of the window's controls, so a change to the window cannot change what a script is told.
#pragma once
#include <string>

#include "link/result_codes.h"

namespace update {

struct WriteOutcome {
  int result = radio_link::ERR_NONE;   // the result code that chose the closing message
  bool succeeded = false;  // ended with "Writing completed."
  std::string cause;       // why it failed, in one line for an operator; empty on success and on a cancel
  bool interrupted = false;  // a stop request ended it; cause then says where it stopped and what to do
  bool erased = false;       // an erase had begun: the radio waits in its boot loader for a complete Write
};

}  // namespace update
