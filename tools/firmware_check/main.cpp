// hlx520-firmware-check: reads a firmware text with the updater's own reader and checks, as the updater
// does at start-up, and in addition that it carries a printable version text, so that a build never embeds
// an image its updater would refuse. Configure runs it on HLX520_FIRMWARE.
//   hlx520-firmware-check FILE
// Prints "version: TEXT" and exits 0 for an image it takes; prints "FILE:LINE: reason" and exits 1 for one
// it refuses; 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "firmware/diagnosis.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc == 2 ? stdout : stderr, "usage: hlx520-firmware-check FILE\n");
    return argc == 2 ? 0 : 2;
  }
  const std::string file = argv[1];
  const firmware::Diagnosis diagnosis = firmware::DiagnoseFile(file, true);
  if (!diagnosis.valid) {
    std::printf("%s\n", firmware::DiagnosisText(file, diagnosis).c_str());
    return 1;
  }
  std::printf("version: %s\n", diagnosis.version.c_str());
  return 0;
}
