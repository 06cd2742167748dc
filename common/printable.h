#pragma once
#include <string>
#include <string_view>

namespace common {
// Text that came from outside (a radio's answer, a record, another process's name) as a terminal may show
// it: every control character (C0, DEL, and C1 in UTF-8) becomes \xHH, so an escape sequence, a carriage
// return or a bell in it cannot repaint the screen or forge a line; other UTF-8 text stays as it is.
// lineBreaks keeps '\n' for a text of several lines, such as a box.
std::string Printable(std::string_view text, bool lineBreaks = false);
}  // namespace common
