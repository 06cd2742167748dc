// Which setting a driver did not take, first difference first; a fixed frame (a pseudo-terminal) is
// compared on speed, stop bits and flow control only.
#include <gtest/gtest.h>

#include "platform/serial_device.h"

namespace {

using platform::LineSettings;
using platform::Parity;

// What the driver reports after the change, against the text that must come back. An empty cause
// means that the settings count as taken.
struct ReadBackCase {
  LineSettings kept;
  bool flow;
  bool frameFixed;
  const char* cause;
};

TEST(SettingNotTaken, NamesTheFirstSettingThatDiffers) {
  // Stop bits are counted in halves, so 4 here is reported as "2 asked".
  const LineSettings asked{38400, Parity::kEven, 7, 4};
  // The row with 8 data bits and 2 half bits differs twice and must name the data bits, which
  // fixes the order. A speed read back as 0 has no number to show and reads "another". With the
  // frame fixed, parity none and 8 data bits pass, yet one stop bit is still reported.
  const ReadBackCase cases[] = {
      {{38400, Parity::kEven, 7, 4}, false, false, ""},
      {{9600, Parity::kEven, 7, 4}, false, false, "speed: 38400 asked, 9600 kept"},
      {{0, Parity::kEven, 7, 4}, false, false, "speed: 38400 asked, another kept"},
      {{38400, Parity::kEven, 8, 2}, false, false, "data bits: 7 asked, 8 kept"},
      {{38400, Parity::kNone, 7, 4}, false, false, "parity: even asked, none kept"},
      {{38400, Parity::kSpace, 7, 4}, false, false, "parity: even asked, space kept"},
      {{38400, Parity::kEven, 7, 2}, false, false, "stop bits: 2 asked, 1 kept"},
      {{38400, Parity::kEven, 7, 4}, true, false, "flow control: none asked, on kept"},
      {{38400, Parity::kNone, 8, 4}, false, true, ""},
      {{38400, Parity::kNone, 8, 2}, false, true, "stop bits: 2 asked, 1 kept"},
  };
  for (const ReadBackCase& c : cases) {
    EXPECT_EQ(platform::SettingNotTaken(asked, c.kept, c.flow, c.frameFixed), c.cause)
        << c.kept.baud << " " << c.kept.dataBits << " " << static_cast<char>(c.kept.parity) << " " << c.kept.stopHalfBits;
  }
  // Three half bits are the one count here that needs a fraction: 3 is written 1.5, and 2 is
  // written 1.
  EXPECT_EQ(platform::SettingNotTaken({9600, Parity::kNone, 8, 3}, {9600, Parity::kNone, 8, 2}, false, false),
            "stop bits: 1.5 asked, 1 kept");
}

}  // namespace
