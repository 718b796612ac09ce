// Where the shipped demo shows things on a 640 × 480 test screen: the
// buttons of its screens and their looks, and the ground of the scene
// behind the menus under the default camera.
#pragma once
#include "support/ScreenShot.h"

namespace demo {

// A box on the screen.
struct Box {
    int x, y, w, h;
};

// The screens are laid out for 1024 × 768 and anchored at the centre: on
// 640 × 480 a layout point (x, y) shows at (x − 192, y − 144).

// The main menu's buttons, 256 × 48 from x 192, one every 54 pixels from
// y 138: New game, Continue (shown while a game is under way), Load,
// Options, Scores, Exit. Without a game to continue New game (and the title
// above it) come down into Continue's row: New game stands at y 192 then,
// and the row at 138 holds the title's banner.
constexpr int kButtonLeft = 192, kButtonRight = 192 + 256, kButtonHeight = 48;
constexpr int kFirstRowTop = 138, kNewTop = 192, kContinueTop = 192, kLoadTop = 246, kOptionsTop = 300,
              kScoresTop = 354, kExitTop = 408;
constexpr Box MenuButton(int top) { return {kButtonLeft, top, kButtonRight - kButtonLeft, kButtonHeight}; }
constexpr Box kNewGame = MenuButton(kNewTop), kContinue = MenuButton(kContinueTop), kLoad = MenuButton(kLoadTop),
              kOptions = MenuButton(kOptionsTop), kScores = MenuButton(kScoresTop), kExit = MenuButton(kExitTop);
// The first row: a button (New game) only while a game is under way.
constexpr Box kFirstRow = MenuButton(kFirstRowTop);

// The shop: the seven catalogue tabs (from 1: weapons, mines, super
// weapons, bumpers, equipment, armour, engines), the rows on sale and the
// car's places (from 1), Buy and Sell, and the four buttons at the bottom.
constexpr Box ShopTab(int i) { return {6 + 90 * (i - 1), 42, 86, 30}; }
constexpr Box ShopItem(int i) { return {6, 102 + 30 * (i - 1), 310, 28}; }
constexpr Box ShopPlace(int i) { return {324, 102 + 30 * (i - 1), 310, 28}; }
constexpr Box kShopBuy{326, 312, 150, 36}, kShopSell{484, 312, 150, 36};
constexpr Box kShopMenu{6, 432, 150, 40}, kShopSave{166, 432, 150, 40}, kShopAuto{326, 432, 150, 40},
    kShopMissions{484, 432, 150, 40};
// The money's text at the top right.
constexpr Box kShopMoney{460, 6, 170, 30};

// The options: the sound and music volumes' and the brightness's - and +,
// the difficulty and bloom switches, Keys and Back; the keys: the key of
// action i (from 1) and the first; the save slots: slot i (from 1).
constexpr Box kOptionsSoundDown{290, 46, 40, 36}, kOptionsSoundUp{450, 46, 40, 36},
    kOptionsMusicDown{290, 88, 40, 36}, kOptionsMusicUp{450, 88, 40, 36}, kOptionsBrightDown{290, 172, 40, 36},
    kOptionsBrightUp{450, 172, 40, 36}, kOptionsDifficulty{290, 214, 200, 36}, kOptionsBloom{290, 256, 200, 36},
    kOptionsKeys{220, 300, 200, 40}, kOptionsBack{220, 360, 200, 40};
constexpr Box KeyRow(int i) { return {320, 36 + 21 * (i - 1), 300, 20}; }
constexpr Box kFirstKey = KeyRow(1);
constexpr Box SaveRow(int i) { return {20, 38 + 30 * (i - 1), 600, 28}; }

// The missions (from 1) and their Back.
constexpr Box Mission(int i) { return {30, 52 + 33 * (i - 1), 580, 30}; }
constexpr Box kMissionsBack{30, 432, 160, 40};

// The score table: row i (from 1) of place, name and score, its name, and Back.
constexpr Box ScoreRow(int i) { return {80, 50 + 28 * (i - 1), 480, 26}; }
constexpr Box ScoreName(int i) { return {148, 52 + 28 * (i - 1), 240, 22}; }
constexpr Box kScoresBack{30, 432, 160, 40};

// The looks of buttons in the menu texture: dark blue, amber when hovered;
// the text drawn over them is white.
inline bool NormalLook(plat::Color c) { return Blue(c) > Red(c) + 20 && Blue(c) < 120; }
inline bool HoverLook(plat::Color c) { return Red(c) > 150 && Red(c) > Blue(c) + 80; }
inline bool TextWhite(plat::Color c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) > 200; }
// A button shown, lit or not: a screen lights the button under the resting
// cursor as soon as it shows.
inline bool ShownLook(plat::Color c) { return NormalLook(c) || HoverLook(c); }

// The display over a level: its panel's light top edge along the lower
// left, the light gun's grey-blue icon on it, the minimap's grass (the
// terrain's too) and the player's yellow arrow in its middle.
inline bool PanelEdge(plat::Color c) { return Red(c) > 180 && Green(c) > 190 && Blue(c) > 200; }
constexpr Box kPanelEdge{8, 410, 400, 6};
inline bool GunIcon(plat::Color c) { return Blue(c) > Red(c) + 25 && Blue(c) > 150 && Green(c) > 130; }
inline bool Grass(plat::Color c) { return Green(c) > Red(c) + 15 && Green(c) > Blue(c) + 15; }
inline bool ArrowYellow(plat::Color c) { return Red(c) > 200 && Green(c) > 170 && Blue(c) < 110; }

// Pixels of a look in a box.
inline int BoxPixels(const Screen& s, const Box& b, bool (*look)(plat::Color))
{
    return CountPixels(s, b.x, b.y, b.x + b.w, b.y + b.h, look);
}

// Pixels of a look on the main menu's button whose top is at top.
inline int ButtonPixels(const Screen& s, int top, bool (*look)(plat::Color))
{
    return BoxPixels(s, MenuButton(top), look);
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
