// The child's side of a batch: its Write's events and ending as report lines.
#include "cli/batch_child.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace cli::batch {

ChildReport::ChildReport(int fd) : fd_(fd) {
  // The report must not leak into anything the Write might start, and a closed pipe must not kill a Write.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::signal(SIGPIPE, SIG_IGN);
}

void ChildReport::OnStage(update::Stage stage, const std::string& detail) {
  Send({"stage", {StageKey(stage), detail}});
}

void ChildReport::OnRadio(const update::RadioInfo& radio) {
  Send({"radio", {radio.model, radio.serial, radio.bootId, radio.version, std::to_string(radio.baud)}});
}

void ChildReport::OnProgress(std::uint64_t done, std::uint64_t total) {
  Send({"progress", {std::to_string(done), std::to_string(total)}});
}

void ChildReport::Ended(const std::vector<ui::ShownBox>& boxes, const std::optional<update::WriteOutcome>& outcome) {
  for (const ui::ShownBox& box : boxes) Send({"box", {box.caption, box.text}});
  if (outcome) {
    Send({"outcome", {std::to_string(outcome->result), outcome->succeeded ? "1" : "0", outcome->cause}});
  }
}

void ChildReport::Exit(int status) { Send({"exit", {std::to_string(status)}}); }

void ChildReport::Send(const ReportLine& line) {
  const std::string text = EncodeLine(line);
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::write(fd_.Get(), text.data() + sent, text.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

bool IsReportFd(int fd) { return fd > STDERR_FILENO && ::fcntl(fd, F_GETFD) != -1; }

}  // namespace cli::batch
