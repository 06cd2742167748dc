/*
 * Rasterises rounded rectangles and arcs onto a grid of floating-point pixels, and writes the same
 * shapes as SVG elements. Both outputs take a shape list in order, so later shapes cover earlier
 * ones. On the canvas, drawing a shape means working out a coverage for each pixel and handing it
 * to Blend, which clips and composites; channels stay unrounded until they are written out.
 */
#include "resources/art/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace art {
namespace {

// With the radius at most half the shorter side, the corner centres cannot cross, which keeps the
// bounds of the clamps in Draw in order. The rectangle itself must have x1 >= x0 and y1 >= y0.
double ClampedRadius(const RoundRect& s) {
  return std::clamp(s.radius, 0.0, std::min(s.x1 - s.x0, s.y1 - s.y0) / 2);
}

// Up to three decimals without trailing zeros: 12.5 gives "12.500", then "12.5". The decimal point
// stops the trimming, so 100 keeps its own zeros, and a tiny negative value ends as "0" rather
// than "-0".
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  std::string out = text;
  out.erase(out.find_last_not_of('0') + 1);
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string Hex(Rgba c) {
  char text[8];
  auto byte = [](double v) { return static_cast<unsigned>(std::clamp(std::lround(v), 0L, 255L)); };
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return text;
}

std::string SvgShape(const RoundRect& s) {
  const double r = ClampedRadius(s);
  return "<rect x=\"" + Num(s.x0) + "\" y=\"" + Num(s.y0) + "\" width=\"" + Num(s.x1 - s.x0) + "\" height=\"" +
         Num(s.y1 - s.y0) + (r > 0 ? "\" rx=\"" + Num(r) : "") + "\" fill=\"" + Hex(s.colour) + "\"/>";
}

// An SVG path describes an arc by its end points, so both are computed from the angles,
// subtracting the sine because y grows downwards. The large-arc flag selects the longer way round
// for spans above 180 degrees.
std::string SvgShape(const Arc& s) {
  const double from = s.fromDeg * M_PI / 180, to = s.toDeg * M_PI / 180;
  // SVG's y axis points down, so counter-clockwise on screen is sweep flag 0.
  return "<path d=\"M" + Num(s.cx + s.radius * std::cos(from)) + " " + Num(s.cy - s.radius * std::sin(from)) +
         " A" + Num(s.radius) + " " + Num(s.radius) + " 0 " + (s.toDeg - s.fromDeg > 180 ? "1" : "0") + " 0 " +
         Num(s.cx + s.radius * std::cos(to)) + " " + Num(s.cy - s.radius * std::sin(to)) +
         "\" fill=\"none\" stroke=\"" + Hex(s.colour) + "\" stroke-width=\"" + Num(s.width) + "\"/>";
}

}  // namespace

Rgba Mix(Rgba x, Rgba y, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

void Canvas::Fill(Rgba c) { std::fill(px_.begin(), px_.end(), c); }

void Canvas::Blend(int x, int y, Rgba c, double cover) {
  // At does no bounds check, and a rectangle starting at x = 0 is scanned from x = -1, so clipping
  // has to happen here.
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || cover <= 0) return;
  Rgba& p = At(x, y);
  const double a = std::clamp(cover * c.a / 255.0, 0.0, 1.0);
  p.r += (c.r - p.r) * a;
  p.g += (c.g - p.g) * a;
  p.b += (c.b - p.b) * a;
  p.a = p.a + (255 - p.a) * a;
}

// Soft (anti-aliased) edges, sampled 4 x 4 per pixel.
void Canvas::Draw(const RoundRect& s) {
  const double radius = ClampedRadius(s);
  // The cast truncates towards zero, so one extra pixel on each side makes sure partly covered
  // edge pixels are visited.
  for (int y = static_cast<int>(s.y0) - 1; y <= static_cast<int>(s.y1) + 1; ++y)
    for (int x = static_cast<int>(s.x0) - 1; x <= static_cast<int>(s.x1) + 1; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
          // (cx, cy) is the nearest point of the rectangle shrunk by the radius. Along the
          // straight sides the distance to it stays within the radius, so the test only cuts the
          // corners; 8 of 16 samples inside give a coverage of 0.5.
          const double cx = std::clamp(px, s.x0 + radius, s.x1 - radius);
          const double cy = std::clamp(py, s.y0 + radius, s.y1 - radius);
          if (px >= s.x0 && px <= s.x1 && py >= s.y0 && py <= s.y1 && std::hypot(px - cx, py - cy) <= radius)
            ++inside;
        }
      Blend(x, y, s.colour, inside / 16.0);
    }
}

void Canvas::Draw(const Arc& s) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const double d = std::hypot(x + 0.5 - s.cx, y + 0.5 - s.cy);
      // Distance from the pixel centre to the nearer rim of the stroke, positive inside. With
      // radius 24 and width 3, a centre 25.5 away has edge 0 and gets half coverage.
      const double edge = s.width / 2 - std::abs(d - s.radius);
      if (edge <= -1) continue;
      // atan2 answers in -180..180, so an arc's angles must lie in that range to be matched. The
      // ends are cut per pixel, without softening.
      const double ang = std::atan2(s.cy - (y + 0.5), x + 0.5 - s.cx) * 180 / M_PI;
      if (ang < s.fromDeg || ang > s.toDeg) continue;
      Blend(x, y, s.colour, std::clamp(edge + 0.5, 0.0, 1.0));
    }
}

void Canvas::Draw(const Shapes& shapes) {
  for (const Shape& s : shapes) std::visit([this](const auto& shape) { Draw(shape); }, s);
}

std::string Svg(const Shapes& shapes, double size) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    Num(size) + "\" height=\"" + Num(size) + "\" viewBox=\"0 0 " + Num(size) + " " + Num(size) +
                    "\">\n";
  for (const Shape& s : shapes) out += "  " + std::visit([](const auto& shape) { return SvgShape(shape); }, s) + "\n";
  return out + "</svg>\n";
}

}  // namespace art
