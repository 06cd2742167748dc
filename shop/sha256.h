// SHA-256 for the command line's records (common/sha256.h).
#pragma once
#include "common/sha256.h"

namespace shop {

using common::Sha256Hex;

}  // namespace shop
