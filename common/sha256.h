// SHA-256 of a byte string, as 64 lowercase hex digits: the records name the exact image every radio
// received, and the programs print the digest of the image they carry.
#pragma once
#include <string>
#include <string_view>

namespace common {

std::string Sha256Hex(std::string_view bytes);

}  // namespace common
