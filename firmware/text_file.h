// Reading a designer's firmware file whole. Only a regular file is read: a pipe, a device or a directory
// could block the reader for ever or hand it endless bytes, so it is refused before it is read.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace firmware {

// A file read whole, or why it was not: `problem` says it in a few words ("not a regular file", "too
// large", the system's text for an open error) and is empty exactly when `bytes` holds the file.
struct FileBytes {
  std::unique_ptr<char[]> bytes;
  std::int32_t length = 0;
  std::string problem;
};

// Reads the file at `path`; a file larger than maxBytes is refused before anything is read.
[[nodiscard]] FileBytes ReadRegularFile(const std::string& path, std::int64_t maxBytes);

}  // namespace firmware
