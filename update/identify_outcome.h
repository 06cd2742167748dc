// How `hlx520-flash identify` ended: what it read from the radio and whether the image in memory fits it.
#pragma once
#include <string>

#include "link/result_codes.h"
#include "update/write_observer.h"

namespace update {

struct IdentifyOutcome {
  int result = radio_link::ERR_NONE;  // the result code of the failure, as a Write would leave it
  bool succeeded = false;             // identification, boot identity query and version read all answered
  std::string cause;                  // why it failed, in one line; empty on success
  bool interrupted = false;           // a stop request ended it; cause then says where
  RadioInfo radio;                    // what was read, as far as it got
  bool versionHeld = false;           // the radio answered with a version (radio.version is then its text)
  bool imageAccepts = false;          // the model check of a Write would let this radio through
  std::string imageRefusal;           // why it would not, when it would not
};

}  // namespace update
