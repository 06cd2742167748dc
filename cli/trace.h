// The wire trace of `--trace FILE`: every exchange on the line as the protocol means it (below the link's
// key), one line per write or read, a line per speed or frame change, and a closing line with the result.
// Lines go out as they happen, flushed one by one, so a run that hangs or is killed still leaves its trace:
//   0.104233 > 464C415348565AA5          bytes sent
//   0.604871 < 16                        bytes received
//   1.104871 < (0/1 bytes: timed out)    a read that got less than it wanted, with what did arrive
//   0.205001 = 19200,N,8,2               the line's speed and frame
//   0.000000 # open /dev/ttyUSB0         open, close and the result
#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "link/link_tap.h"

namespace cli {

// Hands over a trace file this process has just created and holds open, so that the trace of that path is
// written through this descriptor and the name is never opened again: in a shared folder someone could put
// another file, or a second name, under it in between. The trace takes ownership of file.
void KeepTraceFile(const std::string& path, std::FILE* file);

class WireTrace final : public radio_link::LinkTap {
 public:
  // Creates or truncates the file, or takes the one KeepTraceFile handed over for path; Error() says why when
  // it could not. Only a regular file is taken: a FIFO would block the open, a device would take the trace
  // somewhere else.
  explicit WireTrace(const std::string& path);
  // Writes into a stream the process already has, such as standard error (--trace -), and leaves it open.
  explicit WireTrace(std::FILE* stream);
  ~WireTrace() override;
  bool Ok() const { return file_ != nullptr; }
  const std::string& Error() const { return error_; }
  // Called once, with the reason, on the first line that cannot be written (a full disk); the trace goes
  // on trying, as a later line may fit.
  void OnWriteFailure(std::function<void(const std::string& reason)> notice) { failureNotice_ = std::move(notice); }

  // A comment line ("# ..."), such as the command and the result.
  void Note(const std::string& text);

  void OnOpened(const std::string& path) override;
  void OnClosed() override;
  void OnLineSettings(const std::string& settings) override;
  void OnSent(const std::uint8_t* plain, std::size_t n) override;
  void OnReceived(const std::uint8_t* plain, std::size_t got, std::size_t wanted, platform::SerialError error) override;

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  void Line(char kind, const std::string& text);

  std::mutex mutex_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool ownsFile_ = true;  // a stream given (standard error) stays open after the trace
  std::string error_;
  std::function<void(const std::string&)> failureNotice_;
  bool failed_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace cli
