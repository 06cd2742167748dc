// The designers' hidden gesture on the main dialog: right-button releases with the Ctrl key held, on three
// empty spots of the window in turn. Two hits in a row relax the radio model check of the Write command.
//
// The targets are given in dialog units of template 102 (the units its controls are laid out in), counted
// from the top-left corner of the client area, so they stay on the same empty spots whatever font and
// scale a backend renders the window with:
//   level 0: the top-left corner,                    x 0..19,   y 0..19
//   level 1: the bottom-left corner,                 x 0..19,   y 93..112
//   level 2 and on: the empty space right of the COM list, x 140..239, y 25..49
// A release outside the target of the current level, or one without Ctrl held, starts over at level 0.
#pragma once
#include <climits>

#include "ui/messages.h"
#include "ui/types.h"

namespace hidden_gesture {

// The key that must be down when the right button is released.
inline constexpr int kKey = ui::VK_CONTROL;

// Target of level 0, level 1, and of every level from 2 on (dialog units, right and bottom exclusive).
inline constexpr ui::CRect kTargets[3] = {
    ui::RectXYWH(0, 0, 20, 20),
    ui::RectXYWH(0, 93, 20, 20),
    ui::RectXYWH(140, 25, 100, 25),
};

// The target rectangle (in dialog units) the next release must hit at `level`.
constexpr const ui::CRect& TargetFor(int level) { return kTargets[level <= 0 ? 0 : level == 1 ? 1 : 2]; }

// The level after a release: one up on a hit with the key held, otherwise 0. `targetPixels` is the current
// level's target mapped to the window's pixels.
constexpr int NextLevel(int level, bool keyDown, const ui::CRect& targetPixels, ui::CPoint release) {
  if (!keyDown || !targetPixels.PtInRect(release)) return 0;
  return level < INT_MAX ? level + 1 : level;
}

}  // namespace hidden_gesture
