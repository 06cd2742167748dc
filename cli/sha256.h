// SHA-256 of a byte string, as 64 lowercase hex digits: the production record names the exact image
// every radio of a batch received.
#pragma once
#include <string>
#include <string_view>

namespace cli {

std::string Sha256Hex(std::string_view bytes);

}  // namespace cli
