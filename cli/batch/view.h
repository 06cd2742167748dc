// What an operator sees while a batch runs. On a terminal: one line per port, redrawn in place, with the
// ports' messages scrolling above them. Piped: plain lines prefixed with the port, one at each stage, every
// 10 % of the job, for each message and at each end, so a log tells every port's story.
#pragma once
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/shop_names.h"
#include "shop/batch/station.h"

namespace cli::batch {

// What the view remembers of a port between draws.
struct PortView {
  Clock::time_point attemptStart{};
  std::optional<Clock::time_point> rateStart;  // the first progress of the attempt
  std::uint64_t rateDone = 0;
  // Plain lines already printed for the attempt.
  std::optional<update::Stage> stagePrinted;
  std::string detailPrinted;
  int tenthPrinted = -1;
  bool radioPrinted = false;
};

// The name a port's lines show it by: a link under /dev/serial cut to what tells it from its neighbours (a
// by-path link from its USB port on, "usb-0:2:1.0-port0"; a by-id link's own name); any other name as typed,
// which is short already (a number, usb:SERIAL, /dev/ttyUSB0).
std::string SlotLabel(const std::string& port);

// The terminal line of a port: its label, model and serial once known, then the stage, percent and the time
// left ("1:21 left") or, before a rate is known, the attempt's time so far ("0:03 elapsed"), or how it ended.
std::string StatusLine(const PortRecord& record, const PortView& view, Clock::time_point now);

class LiveView : public StationEvents {
 public:
  // width: the terminal's columns, asked again at each draw when 0. quiet: as --quiet asks of a single write,
  // only the ports' messages and how each ended, as plain lines.
  LiveView(std::FILE* out, bool terminal, int width = 0, bool quiet = false);

  void Begin(const std::vector<PortRecord>& records, Clock::time_point now) override;
  void AttemptStarted(const std::vector<PortRecord>& records, std::size_t port, Clock::time_point now) override;
  // A line the port's child printed: its boxes and cause lines.
  void Message(const std::vector<PortRecord>& records, std::size_t port, const std::string& text,
               Clock::time_point now) override;
  // The port's record took a report line.
  void Changed(const std::vector<PortRecord>& records, std::size_t port, Clock::time_point now) override;
  void AttemptEnded(const std::vector<PortRecord>& records, std::size_t port, Clock::time_point now) override;
  // Called every round of the batch's loop: redraws the terminal lines when they are due.
  void Tick(const std::vector<PortRecord>& records, Clock::time_point now) override;
  // A line below the ports' lines (a station's running count); piped, it is printed as it changes. An
  // empty text takes the line away and prints nothing.
  void SetFooter(const std::vector<PortRecord>& records, const std::string& text, Clock::time_point now);
  // The last draw, leaving the cursor below the lines.
  void End(const std::vector<PortRecord>& records, Clock::time_point now) override;
  // Printed on standard error as it comes, as a single write prints it.
  void LogWarning(const std::string& text) override;
  // A station's slot line shows the record's own words; the state is for windows.
  void SlotChanged(const Records&, std::size_t, const SlotStatus&, Clock::time_point) override {}
  // A station's running count below the slots; once the station stops it is printed on standard output
  // instead.
  void Counted(const Records& records, const StationCount& count, Clock::time_point now) override {
    SetFooter(records, count.stopping ? "" : count.Text(), now);
  }
  void Recorded(const Records&, std::size_t, const log::ServiceRecord&, Clock::time_point) override {}

 private:
  void Plain(const PortRecord& record, const std::string& text);
  void PlainProgress(const PortRecord& record, PortView& view);
  void Draw(const std::vector<PortRecord>& records, Clock::time_point now);
  void EraseLines();
  std::size_t Width() const;

  std::FILE* out_;
  bool terminal_;
  int width_;
  bool quiet_;
  std::vector<PortView> views_;
  std::string footer_;
  std::size_t linesDrawn_ = 0;
  bool dirty_ = false;
  Clock::time_point lastDraw_{};
};

}  // namespace cli::batch
