// Where the shipped demo shows things on a 640 × 480 test screen: the main
// menu's buttons and their looks, and the ground of the scene behind the
// menu under the default camera.
#pragma once
#include "support/ScreenShot.h"

namespace demo {

// The layout's buttons (1024 × 768, anchored at the centre): 256 × 48 from
// x 192, at y 156 (Play), 216 (Load), 276 (Save, hidden until a game is
// under way), 336 (Options), 396 (Exit).
constexpr int kButtonLeft = 192, kButtonRight = 192 + 256, kButtonHeight = 48;
constexpr int kPlayTop = 156, kLoadTop = 216, kSaveTop = 276, kOptionsTop = 336, kExitTop = 396;

// The button's looks in the menu texture: dark blue, amber when hovered.
inline bool NormalLook(plat::Color c) { return Blue(c) > Red(c) + 20 && Blue(c) < 120; }
inline bool HoverLook(plat::Color c) { return Red(c) > 150 && Red(c) > Blue(c) + 80; }

// Pixels of a look on the button whose top is at top.
inline int ButtonPixels(const Screen& s, int top, bool (*look)(plat::Color))
{
    return CountPixels(s, kButtonLeft, top, kButtonRight, top + kButtonHeight, look);
}

// The default camera: 120.5 units above the origin, 10° high, so that a
// point (x, y) on the ground shows at the centre plus (x, y) × scale.
inline int GroundToScreenX(float x, int width = 640, int height = 480)
{
    return width / 2 + static_cast<int>(x * (height / 2.0f) / (120.5f * 0.08748866f));
}
inline int GroundToScreenY(float y, int height = 480)
{
    return height / 2 + static_cast<int>(y * (height / 2.0f) / (120.5f * 0.08748866f));
}

}  // namespace demo
