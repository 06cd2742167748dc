// The designer's link settings, held by the main dialog for the run of the process; nothing is stored.
#pragma once
#include <string>

struct LinkSettings {
  int baudSelector = 5;  // 1 = 19200, 5 = 38400, 6 = 57600 bit/s; shown by Special Settings only
  int stopBits = 2;      // 1 or 2
  int plainLink = 0;     // 1 = the link is not scrambled
  int useOwnFile = 0;    // 1 = load ownFilePath instead of the embedded image
  std::string ownFilePath;
};
