/*
 * Turns a canvas into BMP or PNG bytes in memory, packs finished PNGs into an icon file, and
 * writes byte vectors to disk. Channels are rounded and clamped to bytes only at this point. An
 * empty vector is the sign of a failed encoding, which the file writer refuses, so one check on
 * writing covers both steps.
 */
#include "resources/art/encode.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace art {
namespace {

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// BMP and ICO store numbers low byte first, PNG high byte first; the caller chooses.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()), true);
  // The length field counts the data alone, while the checksum covers type and data, so the start
  // is noted after the length is written. The type must have four characters.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))), true);
}

}  // namespace

std::vector<std::uint8_t> Bmp(const Canvas& c) {
  // Rounds the row up to a multiple of 4: 438 pixels take 1314 bytes, so the stride is 1316 and
  // two padding bytes follow each row.
  const std::uint32_t stride = (static_cast<std::uint32_t>(c.W()) * 3 + 3) & ~3u;
  const std::uint32_t image = stride * static_cast<std::uint32_t>(c.H());
  std::vector<std::uint8_t> out{'B', 'M'};
  // The pixels start after 54 bytes of headers, 14 for the file and 40 for the picture; this field
  // is the size of the whole file.
  Put32(out, 54 + image, false);
  Put32(out, 0, false);
  Put32(out, 54, false);
  Put32(out, 40, false);
  Put32(out, static_cast<std::uint32_t>(c.W()), false);
  Put32(out, static_cast<std::uint32_t>(c.H()), false);
  // Two 16-bit fields, low byte first: one plane and 24 bits per pixel.
  out.insert(out.end(), {1, 0, 24, 0});
  Put32(out, 0, false);
  Put32(out, image, false);
  for (int i = 0; i < 4; ++i) Put32(out, i < 2 ? 2835 : 0, false);
  // A positive height in the header means the bottom row comes first.
  for (int y = c.H() - 1; y >= 0; --y) {
    for (int x = 0; x < c.W(); ++x) {
      const Rgba& p = c.At(x, y);
      out.insert(out.end(), {Byte(p.b), Byte(p.g), Byte(p.r)});
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(c.W()) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::vector<std::uint8_t> Png(const Canvas& c) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < c.H(); ++y) {
    raw.push_back(0);  // no row filter
    for (int x = 0; x < c.W(); ++x) {
      const Rgba& p = c.At(x, y);
      raw.insert(raw.end(), {Byte(p.r), Byte(p.g), Byte(p.b), Byte(p.a)});
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> z(size);
  // compress2 replaces size, at first the room available, with the length actually used; the
  // buffer is then cut to it so that no unused bytes enter the chunk.
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
  z.resize(size);

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(c.W()), true);
  Put32(header, static_cast<std::uint32_t>(c.H()), true);
  // 8 bits per channel, colour type 6 (RGB with alpha), then the standard compression and filter
  // methods and no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> Ico(const std::vector<IconImage>& images) {
  std::vector<std::uint8_t> out;
  auto put16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFFu);
    put16(v >> 16);
  };
  put16(0);  // reserved
  put16(1);  // an icon, not a cursor
  put16(static_cast<std::uint32_t>(images.size()));
  // Picture data follows the 6-byte header and one 16-byte entry per image, so with two images the
  // first starts at 38 and the second at 38 plus the first one's size. The loop that appends the
  // data must keep the same order as the entries.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const IconImage& image : images) {
    const auto side = static_cast<std::uint8_t>(image.size >= 256 ? 0 : image.size);
    out.push_back(side);
    out.push_back(side);
    out.push_back(0);  // no palette
    out.push_back(0);
    put16(1);   // planes
    put16(32);  // bits per pixel
    put32(static_cast<std::uint32_t>(image.png.size()));
    put32(offset);
    offset += static_cast<std::uint32_t>(image.png.size());
  }
  for (const IconImage& image : images) out.insert(out.end(), image.png.begin(), image.png.end());
  return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Stops a failed Png from leaving an empty file behind; an existing file at the path is not
  // touched either.
  if (bytes.empty()) return false;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace art
