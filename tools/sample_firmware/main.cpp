// hlx520-sample-firmware: writes the sample firmware image that an updater carries when the build names no
// firmware of its own. The image has data in all three flash areas, the model's identification block
// with version "E1.00.00" and a text boot identity, and holes where nothing is written.
//   hlx520-sample-firmware --srec FILE [--ihex FILE] [--binary FILE]
// The S-record text has an S0 header, S2 records of 32 data bytes and an S8 end, with CR LF line ends.
// The binary form covers 0x000000 to 0x01FFFF, 0xFF where the image has no data.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/hex_digit.h"
#include "firmware/image_layout.h"

namespace {

constexpr std::uint32_t kImageSize = 0x020000;
constexpr std::uint32_t kRecordBytes = 32;
constexpr char kVersion[] = "E1.00.00";
constexpr char kBootId[] = "HLX520-BOOT-0100";
static_assert(sizeof(kVersion) - 1 == firmware::kVersionLength);
static_assert(sizeof(kBootId) - 1 == firmware::kBootIdLength);

// Address ranges (start, end exclusive) that the image writes.
struct Range {
  std::uint32_t start, end;
};
constexpr Range kWritten[] = {
    {0x000400, 0x003000},  // low area: boot code
    {0x003F00, 0x003F80},  // low area: boot identity block
    {0x004000, 0x008000},  // middle area: tables
    {0x008000, 0x01F800},  // high area: application
    {0x01FE00, 0x01FE80},  // high area: identification block
};

struct Image {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kImageSize, 0xFF);
  std::vector<bool> written = std::vector<bool>(kImageSize, false);
};

// Deterministic code-like filler; never 0xFF, so no fill marker and no 0xFF 0x07 end mark appear by chance.
Image MakeImage() {
  Image image;
  std::uint32_t state = 0x2545F491u;
  for (const Range& range : kWritten) {
    for (std::uint32_t a = range.start; a < range.end; ++a) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      image.bytes[a] = static_cast<std::uint8_t>(state % 0xFFu);
      image.written[a] = true;
    }
  }
  std::memcpy(&image.bytes[firmware::kBootIdAddress], kBootId, firmware::kBootIdLength);
  std::memcpy(&image.bytes[firmware::kIdentityAddress], firmware::kIdentityText, firmware::kIdentityLength);
  std::memset(&image.bytes[firmware::kIdentityAddress + firmware::kIdentityLength], 0x20,
              firmware::kVersionAddress - firmware::kIdentityAddress - firmware::kIdentityLength);
  std::memcpy(&image.bytes[firmware::kVersionAddress], kVersion, firmware::kVersionLength);
  return image;
}

void AppendHex(std::string& line, std::uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) line += common::HexDigitChar(static_cast<int>(value >> (4 * i)));
}

// Calls emit(address, length) for each run of written bytes, cut into records of kRecordBytes.
template <typename Emit>
void ForEachRecord(Emit emit) {
  for (const Range& range : kWritten) {
    for (std::uint32_t a = range.start; a < range.end; a += kRecordBytes) {
      emit(a, std::min(kRecordBytes, range.end - a));
    }
  }
}

// One S-record line: type, address of addressBytes bytes, data, checksum.
std::string SRecordLine(char type, int addressBytes, std::uint32_t address, const std::uint8_t* data,
                        std::uint32_t length) {
  std::string line = {'S', type};
  const std::uint32_t count = length + static_cast<std::uint32_t>(addressBytes) + 1;
  std::uint32_t sum = count;
  AppendHex(line, count, 2);
  AppendHex(line, address, addressBytes * 2);
  for (int i = 0; i < addressBytes; ++i) sum += (address >> (8 * i)) & 0xFFu;
  for (std::uint32_t i = 0; i < length; ++i) {
    AppendHex(line, data[i], 2);
    sum += data[i];
  }
  AppendHex(line, 0xFFu - (sum & 0xFFu), 2);
  return line + "\r\n";
}

std::string SRecordText(const Image& image) {
  static constexpr char kHeader[] = "HLX-520 SAMPLE E1.00.00";
  std::string text = SRecordLine('0', 2, 0, reinterpret_cast<const std::uint8_t*>(kHeader), sizeof kHeader - 1);
  ForEachRecord([&](std::uint32_t address, std::uint32_t length) {
    text += SRecordLine('2', 3, address, &image.bytes[address], length);
  });
  return text + SRecordLine('8', 3, 0, nullptr, 0);
}

std::string IntelHexText(const Image& image) {
  std::string text;
  std::uint32_t upper = 0xFFFFFFFFu;
  auto record = [&](std::uint32_t type, std::uint32_t offset, const std::uint8_t* data, std::uint32_t length) {
    std::string line = ":";
    std::uint32_t sum = length + (offset >> 8) + (offset & 0xFFu) + type;
    AppendHex(line, length, 2);
    AppendHex(line, offset, 4);
    AppendHex(line, type, 2);
    for (std::uint32_t i = 0; i < length; ++i) {
      AppendHex(line, data[i], 2);
      sum += data[i];
    }
    AppendHex(line, (0x100u - (sum & 0xFFu)) & 0xFFu, 2);
    text += line + "\r\n";
  };
  ForEachRecord([&](std::uint32_t address, std::uint32_t length) {
    if (address >> 16 != upper) {
      upper = address >> 16;
      const std::uint8_t base[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
      record(4, 0, base, 2);
    }
    record(0, address & 0xFFFFu, &image.bytes[address], length);
  });
  record(1, 0, nullptr, 0);
  return text;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  std::string srec, ihex, binary;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i];
    std::string* target = arg == "--srec" ? &srec : arg == "--ihex" ? &ihex : arg == "--binary" ? &binary : nullptr;
    if (target == nullptr) {
      srec.clear();
      break;
    }
    *target = argv[i + 1];
  }
  if (srec.empty() || argc % 2 == 0) {
    std::fprintf(stderr, "usage: hlx520-sample-firmware --srec FILE [--ihex FILE] [--binary FILE]\n");
    return 2;
  }
  const Image image = MakeImage();
  const std::string srecText = SRecordText(image);
  bool ok = WriteFile(srec, srecText.data(), srecText.size());
  if (ok && !ihex.empty()) {
    const std::string hexText = IntelHexText(image);
    ok = WriteFile(ihex, hexText.data(), hexText.size());
  }
  if (ok && !binary.empty()) ok = WriteFile(binary, image.bytes.data(), image.bytes.size());
  if (!ok) {
    std::fprintf(stderr, "hlx520-sample-firmware: cannot write the output files\n");
    return 1;
  }
  return 0;
}
