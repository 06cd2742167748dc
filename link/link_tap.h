// A tap on the serial line below the link key: it sees every exchange as the protocol means it (plain,
// unscrambled bytes), every line setting applied to the open port, and the port opening and closing. The
// command line's wire trace is one. The link calls it from whichever thread uses the link at the time (the
// transfer worker during a transfer), one call at a time; a tap never changes what the link does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial_error.h"

namespace radio_link {

class LinkTap {
 public:
  virtual ~LinkTap() = default;
  virtual void OnOpened(const std::string& path) = 0;
  virtual void OnClosed() = 0;
  // A settings text ("19200,N,8,2") the open port now runs on.
  virtual void OnLineSettings(const std::string& settings) = 0;
  // Bytes handed to the device in one write, before the key scrambles them.
  virtual void OnSent(const std::uint8_t* plain, std::size_t n) = 0;
  // One read: the got bytes that arrived, unscrambled, of wanted asked for; error says why it stopped short.
  virtual void OnReceived(const std::uint8_t* plain, std::size_t got, std::size_t wanted,
                          platform::SerialError error) = 0;
};

}  // namespace radio_link
