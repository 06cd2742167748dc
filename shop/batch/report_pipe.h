// The child's end of the report pipe, which it inherits from the parent and finds by the number given on
// its command line.
#pragma once
#include <string_view>

namespace shop::batch {

class ReportPipe {
 public:
  // Takes the descriptor over. It is kept from anything the Write might start, and a parent that has gone
  // away makes writes fail instead of ending the child.
  explicit ReportPipe(int fd);
  ~ReportPipe();
  ReportPipe(const ReportPipe&) = delete;
  ReportPipe& operator=(const ReportPipe&) = delete;

  // Writes all of text; false when the pipe takes no more.
  bool WriteAll(std::string_view text);

 private:
  int fd_;
};

// Whether fd is an open descriptor, other than the standard three, that this process can report on.
bool IsReportFd(int fd);

}  // namespace shop::batch
