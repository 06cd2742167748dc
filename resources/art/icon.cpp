#include "resources/art/icon.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace art {
namespace {

// The detailed icon on a 48-unit grid, every length multiplied by k.
Shapes Detailed(double k) {
  const Rgba top = Mix(kNavy, kBlue, 0.6);
  Shapes s{RoundRect{1, 1, 47, 47, 9, kNavy}, RoundRect{1, 1, 47, 24, 9, top}, RoundRect{1, 16, 47, 24, 0, top}};
  for (int i = 0; i < 2; ++i) s.push_back(Arc{31, 13, 6.0 + i * 5, 2, -50, 50, kSky});
  const Shapes radio = Radio(8, 5, 30, 39, kWhite, kOrange, kSky);
  s.insert(s.end(), radio.begin(), radio.end());
  for (Shape& shape : s)
    std::visit(
        [k](auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, RoundRect>) {
            v.x0 *= k, v.y0 *= k, v.x1 *= k, v.y1 *= k, v.radius *= k;
          } else {
            v.cx *= k, v.cy *= k, v.radius *= k, v.width *= k;
          }
        },
        shape);
  return s;
}

// The simple icon for small sizes, on a 16-unit grid with every edge rounded to a whole pixel: one wave,
// a 2 x 2 keypad, and features at least a pixel wide, so that the radio still reads as one at 16 px.
Shapes Simple(int size) {
  const double u = size / 16.0;
  auto px = [u](double v) { return std::round(v * u); };
  const double line = std::max(1.0, std::round(u));
  const Rgba top = Mix(kNavy, kBlue, 0.6);
  Shapes s{RoundRect{0, 0, px(16), px(16), 3 * u, kNavy}, RoundRect{0, 0, px(16), px(8), 3 * u, top},
           RoundRect{0, px(5), px(16), px(8), 0, top}, Arc{10 * u, 4 * u, 3.5 * u, line, -50, 50, kSky},
           RoundRect{px(9), px(1), px(9) + line, px(6), 0, kWhite},      // antenna
           RoundRect{px(4), px(5), px(11), px(15), 1.5 * u, kWhite},     // body
           RoundRect{px(5), px(6), px(10), px(9), 0, kOrange}};          // display
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col)
      s.push_back(RoundRect{px(5 + 3 * col), px(10 + 2 * row), px(7 + 3 * col), px(10 + 2 * row) + line, 0, kSky});
  return s;
}

}  // namespace

Shapes Radio(double x, double y, double w, double h, Rgba body, Rgba screen, Rgba keys) {
  const double bw = w * 0.62, bx = x + (w - bw) / 2;
  Shapes s{RoundRect{bx + bw * 0.68, y, bx + bw * 0.84, y + h * 0.34, bw * 0.06, body},               // antenna
           RoundRect{bx, y + h * 0.26, bx + bw, y + h, bw * 0.16, body},                              // body
           RoundRect{bx + bw * 0.16, y + h * 0.36, bx + bw * 0.84, y + h * 0.55, bw * 0.05, screen}};  // display
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const double kx = bx + bw * (0.2 + col * 0.22), ky = y + h * (0.62 + row * 0.1);
      s.push_back(RoundRect{kx, ky, kx + bw * 0.16, ky + h * 0.06, bw * 0.03, keys});
    }
  return s;
}

Shapes IconShapes(int size) { return size < kIconDetailedFrom ? Simple(size) : Detailed(size / 48.0); }

std::string IconSvg() { return Svg(Detailed(1), 48); }

}  // namespace art
