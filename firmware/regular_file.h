// A regular file opened for reading, the operating system's part of reading a designer's firmware file
// (firmware/text_file.h). Each system has its own in its folder (firmware/posix/regular_file.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace firmware {

// What a file that is no regular file (a pipe, a device, a directory) is refused with.
inline constexpr const char* kNotRegularFile = "not a regular file";

class RegularFile {
 public:
  // Opens the file at `path` if it is a regular file, without side effects on anything else (a serial
  // port raises its lines when opened). Nothing on failure, and `problem` says why: kNotRegularFile, or
  // the system's text for the error.
  [[nodiscard]] static std::unique_ptr<RegularFile> Open(const std::string& path, std::string& problem);

  virtual ~RegularFile() = default;

  // The file's size when it was opened.
  virtual std::int64_t Size() const = 0;
  // Reads up to n bytes into buf: how many came, 0 at the end of the file, -1 on failure with `problem`
  // set to the system's text.
  [[nodiscard]] virtual std::int64_t Read(char* buf, std::size_t n, std::string& problem) = 0;
};

}  // namespace firmware
