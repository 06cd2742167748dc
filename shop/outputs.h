// The files hlx520-flash writes (--trace, --json), checked before any port is opened: an output must be
// a regular file or not exist yet, and never the same file as an input or another output, so that a
// slip on the command line cannot replace a device node, truncate the firmware or send a trace onto
// the line.
#pragma once
#include <string>
#include <vector>

namespace shop {

struct NamedPath {
  std::string option;  // "--file", "--port", "--trace", "--json"
  std::string path;
  // An output that is replaced by renaming a new file over it (--json) rather than written in place; its
  // folder must take new files. A symbolic link is refused for every output: renaming over it would
  // replace the link and not its file, and writing in place never follows one.
  bool replaced = false;
  // The service log: a record that cannot be kept is a warning when the record is made, never a stop before
  // the radio is written, so only its being an input or another output is refused here.
  bool record = false;
};

// The first problem with the outputs as the text of a usage error ("--json r.json: not a regular file");
// empty when every output can be written.
std::string OutputsProblem(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs);

}  // namespace shop
