#include "shop/outputs.h"

#include <filesystem>

#include "shop/files.h"

namespace shop {
namespace {

bool SameFile(const FileFacts& a, const FileFacts& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// The name itself is looked at, never what a link leads to: an output is opened without following a link
// (one planted in a shared folder would take root's writes elsewhere), so a link is refused here already.
std::string OutputProblem(const NamedPath& output) {
  const FileFacts here = FactsOf(output.path, false);
  if (here.link) return output.option + " " + output.path + ": a symbolic link; give the file it leads to";
  if (here.exists && !here.regular) return output.option + " " + output.path + ": not a regular file";
  if (output.replaced) {
    const std::filesystem::path dir = std::filesystem::absolute(output.path).parent_path();
    if (!CanWriteIn(dir.string())) return output.option + ": cannot write in " + dir.string();
  }
  return {};
}

}  // namespace

std::string OutputsProblem(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedPath& out = outputs[i];
    if (out.path.empty()) continue;
    const FileFacts facts = FactsOf(out.path, true);
    std::vector<NamedPath> others(inputs);
    others.insert(others.end(), outputs.begin(), outputs.begin() + static_cast<std::ptrdiff_t>(i));
    for (const NamedPath& other : others) {
      if (!other.path.empty() && SameFile(facts, FactsOf(other.path, true))) {
        return out.option + " " + out.path + " is the same file as " + other.option + " " + other.path;
      }
    }
    if (out.record) continue;
    if (std::string problem = OutputProblem(out); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace shop
