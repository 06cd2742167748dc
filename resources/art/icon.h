// The updater's pictures as shapes: the handheld radio, and the application icon at any size.
#pragma once
#include <string>

#include "resources/art/canvas.h"

namespace art {

inline constexpr Rgba kNavy{11, 37, 69}, kBlue{19, 71, 122}, kPaper{246, 249, 252}, kMist{214, 226, 238},
    kOrange{242, 140, 40}, kSky{140, 190, 235}, kWhite{255, 255, 255};

// Below this many pixels the icon is the simple design, its edges on whole pixels.
inline constexpr int kIconDetailedFrom = 48;

// The handheld radio (antenna, body, display, a 3 x 3 keypad) in a box at x, y of w x h.
Shapes Radio(double x, double y, double w, double h, Rgba body, Rgba screen, Rgba keys);

// The application icon for a size x size pixel canvas.
Shapes IconShapes(int size);
// The detailed icon as a scalable picture.
std::string IconSvg();

}  // namespace art
