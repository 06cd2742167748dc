#include "cli/trace.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/shop_names.h"
#include "shop/files.h"
#include "shop/hex_text.h"

namespace cli {

namespace {

struct KeptFile {
  std::string path;
  std::FILE* file = nullptr;
};

KeptFile& Kept() {
  static KeptFile kept;
  return kept;
}

}  // namespace

void KeepTraceFile(const std::string& path, std::FILE* file) {
  if (Kept().file != nullptr) std::fclose(Kept().file);
  Kept() = {path, file};
}

WireTrace::WireTrace(const std::string& path) {
  if (Kept().file != nullptr && Kept().path == path) {
    file_.reset(std::exchange(Kept().file, nullptr));
    return;
  }
  file_.reset(OpenRegularForWriting(path, error_));
}

WireTrace::WireTrace(std::FILE* stream) : file_(stream), ownsFile_(false) {}

WireTrace::~WireTrace() {
  if (!ownsFile_) (void)file_.release();
}

void WireTrace::Line(char kind, const std::string& text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start_;
  const bool written = std::fprintf(file_.get(), "%.6f %c %s\n", since.count(), kind, text.c_str()) >= 0;
  // The notice runs with the mutex held, so it must not write to this trace.
  if ((std::fflush(file_.get()) == 0 && written) || failed_) return;
  failed_ = true;
  if (failureNotice_) failureNotice_(std::strerror(errno));
}

void WireTrace::Note(const std::string& text) { Line('#', text); }

void WireTrace::OnOpened(const std::string& path) { Line('#', "open " + path); }

void WireTrace::OnClosed() { Line('#', "close"); }

void WireTrace::OnLineSettings(const std::string& settings) { Line('=', settings); }

void WireTrace::OnSent(const std::uint8_t* plain, std::size_t n) { Line('>', HexBytes(plain, n)); }

void WireTrace::OnReceived(const std::uint8_t* plain, std::size_t got, std::size_t wanted,
                           platform::SerialError error) {
  std::string text = HexBytes(plain, got);
  // With 2 of 5 bytes, the hex comes first, then a space and "(2/5 bytes: ...)".
  if (got < wanted) {
    text += (text.empty() ? "(" : " (") + std::to_string(got) + "/" + std::to_string(wanted) +
            " bytes: " + platform::Describe(error) + ")";
  }
  Line('<', text);
}

}  // namespace cli
