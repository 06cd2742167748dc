// A folder of its own for one test under /tmp, only this user's, removed with everything in it when the
// test ends; and a file's whole content. Windows has no mkdtemp: there the folder is one of a random name,
// made new, under the user's temporary folder.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace test_support {

class TempDir {
 public:
  explicit TempDir(const std::string& stem) {
#ifdef _WIN32
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::random_device random;
    for (int tries = 0; !ec && tries < 100 && path_.empty(); ++tries) {
      const std::filesystem::path dir = base / (stem + "_" + std::to_string(random()));
      if (std::filesystem::create_directory(dir, ec)) path_ = dir;
    }
#else
    std::string pattern = "/tmp/" + stem + "_XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

}  // namespace test_support
