// Draws the updater's pictures at build time: the splash picture (resource 165, a 438 x 270 Windows
// bitmap, 24 bits per pixel) and the application icon (resource 152 and the desktop icon, a 48 x 48 PNG).
// The splash keeps a light band around y = 107..150 for its two centred black lines and a light lower
// part for the small right-aligned lines.
//
//   hlx520-art <splash.bmp> <icon.png>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 255;
};

Rgba Mix(Rgba x, Rgba y, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h)) {}
  int W() const { return w_; }
  int H() const { return h_; }
  Rgba& At(int x, int y) { return px_[static_cast<std::size_t>(y * w_ + x)]; }
  // Blends colour c over the pixel with coverage `cover` (0..1).
  void Blend(int x, int y, Rgba c, double cover = 1.0) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || cover <= 0) return;
    Rgba& p = At(x, y);
    const double a = std::clamp(cover * c.a / 255.0, 0.0, 1.0);
    p.r += (c.r - p.r) * a;
    p.g += (c.g - p.g) * a;
    p.b += (c.b - p.b) * a;
    p.a = p.a + (255 - p.a) * a;
  }
  // A rounded rectangle with soft (anti-aliased) edges, sampled 4 x 4 per pixel.
  void RoundRect(double x0, double y0, double x1, double y1, double radius, Rgba c) {
    for (int y = static_cast<int>(y0) - 1; y <= static_cast<int>(y1) + 1; ++y)
      for (int x = static_cast<int>(x0) - 1; x <= static_cast<int>(x1) + 1; ++x) {
        int inside = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            const double cx = std::clamp(px, x0 + radius, x1 - radius), cy = std::clamp(py, y0 + radius, y1 - radius);
            if (px >= x0 && px <= x1 && py >= y0 && py <= y1 && std::hypot(px - cx, py - cy) <= radius) ++inside;
          }
        Blend(x, y, c, inside / 16.0);
      }
  }
  // A ring segment (radio waves) centred at cx, cy.
  void Arc(double cx, double cy, double radius, double width, double fromDeg, double toDeg, Rgba c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        const double edge = width / 2 - std::abs(d - radius);
        if (edge <= -1) continue;
        const double ang = std::atan2(cy - (y + 0.5), x + 0.5 - cx) * 180 / M_PI;
        if (ang < fromDeg || ang > toDeg) continue;
        Blend(x, y, c, std::clamp(edge + 0.5, 0.0, 1.0));
      }
  }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// A 5 x 7 block font for the few capitals the pictures carry.
const std::array<std::uint8_t, 7>* Glyph(char ch) {
  struct G {
    char c;
    std::array<std::uint8_t, 7> rows;
  };
  static const G glyphs[] = {
      {'H', {17, 17, 17, 31, 17, 17, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
      {'-', {0, 0, 0, 31, 0, 0, 0}},       {'5', {31, 16, 30, 1, 1, 17, 14}},   {'2', {14, 17, 1, 2, 4, 8, 31}},
      {'0', {14, 17, 19, 21, 25, 17, 14}}, {'F', {31, 16, 16, 30, 16, 16, 16}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
      {'R', {30, 17, 17, 30, 20, 18, 17}}, {'M', {17, 27, 21, 21, 17, 17, 17}}, {'W', {17, 17, 17, 21, 21, 21, 10}},
      {'A', {14, 17, 17, 31, 17, 17, 17}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'U', {17, 17, 17, 17, 17, 17, 14}},
      {'P', {30, 17, 17, 30, 16, 16, 16}}, {'D', {30, 17, 17, 17, 17, 17, 30}}, {'T', {31, 4, 4, 4, 4, 4, 4}},
      {'S', {15, 16, 16, 14, 1, 1, 30}},   {'O', {14, 17, 17, 17, 17, 17, 14}}, {'N', {17, 25, 21, 19, 17, 17, 17}},
      {'V', {17, 17, 17, 17, 17, 10, 4}},  {'C', {14, 17, 16, 16, 16, 17, 14}}, {'.', {0, 0, 0, 0, 0, 12, 12}},
  };
  for (const G& g : glyphs)
    if (g.c == ch) return &g.rows;
  return nullptr;
}

// Text in the block font, `scale` pixels per dot, one dot between letters; returns the width.
int BlockText(Canvas* c, const std::string& text, int x, int y, int scale, Rgba colour) {
  int pen = x;
  for (char ch : text) {
    if (const auto* rows = Glyph(ch))
      for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 5; ++col)
          if ((*rows)[static_cast<std::size_t>(r)] & (1 << (4 - col)))
            if (c) c->RoundRect(pen + col * scale, y + r * scale, pen + (col + 1) * scale, y + (r + 1) * scale, 0, colour);
    pen += 6 * scale;
  }
  return pen - x - scale;
}

// The handheld radio: body, antenna, display and keys, drawn into a box of the given size.
void Radio(Canvas& c, double x, double y, double w, double h, Rgba body, Rgba screen, Rgba keys) {
  const double bw = w * 0.62, bx = x + (w - bw) / 2;
  c.RoundRect(bx + bw * 0.68, y, bx + bw * 0.84, y + h * 0.34, bw * 0.06, body);            // antenna
  c.RoundRect(bx, y + h * 0.26, bx + bw, y + h, bw * 0.16, body);                            // body
  c.RoundRect(bx + bw * 0.16, y + h * 0.36, bx + bw * 0.84, y + h * 0.55, bw * 0.05, screen);  // display
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const double kx = bx + bw * (0.2 + col * 0.22), ky = y + h * (0.62 + row * 0.1);
      c.RoundRect(kx, ky, kx + bw * 0.16, ky + h * 0.06, bw * 0.03, keys);
    }
}

const Rgba kNavy{11, 37, 69}, kBlue{19, 71, 122}, kPaper{246, 249, 252}, kMist{214, 226, 238}, kOrange{242, 140, 40},
    kSky{140, 190, 235}, kWhite{255, 255, 255};

Canvas Splash() {
  Canvas c(438, 270);
  for (int y = 0; y < c.H(); ++y)
    for (int x = 0; x < c.W(); ++x) {
      Rgba p;
      if (y < 88)
        p = Mix(kNavy, kBlue, (x / 438.0) * 0.7 + (y / 88.0) * 0.3);
      else
        p = Mix(kPaper, kMist, (y - 88) / 182.0);
      c.At(x, y) = p;
    }
  // Radio waves behind the header's radio, and faint ones rising from the lower left corner.
  for (int i = 0; i < 3; ++i) c.Arc(52, 44, 24 + i * 10, 3, -55, 55, Mix(kBlue, kSky, 0.6 - i * 0.15));
  for (int i = 0; i < 5; ++i) c.Arc(0, 270, 60 + i * 26, 2, 0, 90, Mix(kMist, kBlue, 0.10 - i * 0.015));
  Radio(c, 14, 10, 46, 70, kWhite, kOrange, kSky);
  BlockText(&c, "HLX-520", 104, 16, 5, kWhite);
  BlockText(&c, "FIRMWARE UPDATER", 106, 62, 2, kSky);
  // Accent lines: under the header and along the bottom.
  for (int x = 0; x < c.W(); ++x) {
    for (int y = 88; y < 91; ++y) c.At(x, y) = kOrange;
    for (int y = 264; y < 270; ++y) c.At(x, y) = Mix(kNavy, kBlue, x / 438.0);
  }
  return c;
}

Canvas Icon() {
  Canvas c(48, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) c.At(x, y) = Rgba{0, 0, 0, 0};
  c.RoundRect(1, 1, 47, 47, 9, kNavy);
  c.RoundRect(1, 1, 47, 24, 9, Mix(kNavy, kBlue, 0.6));
  c.RoundRect(1, 16, 47, 24, 0, Mix(kNavy, kBlue, 0.6));
  for (int i = 0; i < 2; ++i) c.Arc(31, 13, 6 + i * 5, 2, -50, 50, kSky);
  Radio(c, 8, 5, 30, 39, kWhite, kOrange, kSky);
  return c;
}

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
}

// Windows bitmap, bottom-up rows of blue, green, red padded to 4 bytes.
std::vector<std::uint8_t> Bmp(Canvas& c) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(c.W()) * 3 + 3) & ~3u;
  const std::uint32_t image = stride * static_cast<std::uint32_t>(c.H());
  std::vector<std::uint8_t> out{'B', 'M'};
  Put32(out, 54 + image, false);
  Put32(out, 0, false);
  Put32(out, 54, false);
  Put32(out, 40, false);
  Put32(out, static_cast<std::uint32_t>(c.W()), false);
  Put32(out, static_cast<std::uint32_t>(c.H()), false);
  out.insert(out.end(), {1, 0, 24, 0});
  Put32(out, 0, false);
  Put32(out, image, false);
  for (int i = 0; i < 4; ++i) Put32(out, i < 2 ? 2835 : 0, false);
  for (int y = c.H() - 1; y >= 0; --y) {
    for (int x = 0; x < c.W(); ++x) {
      const Rgba& p = c.At(x, y);
      out.insert(out.end(), {Byte(p.b), Byte(p.g), Byte(p.r)});
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(c.W()) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()), true);
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc32(out.data() + start, out.size() - start), true);
}

// PNG, 8-bit RGBA, its image data in stored (uncompressed) deflate blocks: small enough for an icon.
std::vector<std::uint8_t> Png(Canvas& c) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < c.H(); ++y) {
    raw.push_back(0);
    for (int x = 0; x < c.W(); ++x) {
      const Rgba& p = c.At(x, y);
      raw.insert(raw.end(), {Byte(p.r), Byte(p.g), Byte(p.b), Byte(p.a)});
    }
  }
  std::vector<std::uint8_t> z{0x78, 0x01};
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    at += n;
  }
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a, true);

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(c.W()), true);
  Put32(header, static_cast<std::uint32_t>(c.H()), true);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

bool Write(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hlx520-art <splash.bmp> <icon.png>\n");
    return 2;
  }
  Canvas splash = Splash();
  Canvas icon = Icon();
  if (!Write(argv[1], Bmp(splash)) || !Write(argv[2], Png(icon))) {
    std::fprintf(stderr, "hlx520-art: cannot write the pictures\n");
    return 1;
  }
  return 0;
}
