// The car's aim at a mission's start, on the real program: a new game
// through the shop to the first mission, clicked with the mouse, which is
// then left alone. The shipped car script runs with a few lines put before
// it that write down the first point it aims at, the mouse moves it hears,
// and, once the test has found the cross hair on the screen, the ground
// under the cross hair and the aim of that frame. The first aim is already
// the cross hair's, not the point ahead of the car.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "support/DemoSession.h"
#include "support/GameDir.h"
#include "support/Poll.h"
#include "support/QuietMission.h"
#include "support/Sanitizers.h"

namespace {

// Put before the shipped jeep.lua.
const char* const kAimProbe = R"(local probe = io.open("aim.txt", "w")
local function note(text)
  probe:write(text, "\n")
  probe:flush()
end
local getCommand = GetCurrentCommand
GetCurrentCommand = function(object)
  local command = getCommand(object)
  if command == "mouse_move" then
    note("mouse_move " .. table.concat({GetCurrentParams(object)}, ","))
  end
  return command
end
local setWeaponPos = SetWeaponPos
local first, crossed = true, false
SetWeaponPos = function(x, y, z, object)
  if first then
    first = false
    local px, py = GetPlayerPosition()
    note(string.format("first %.3f %.3f car %.3f %.3f heading %.4f", x, y, px, py, GetPlayerDirection()))
  elseif not crossed then
    local f = io.open("cross.txt")
    local cx, cy = nil, nil
    if f then
      cx, cy = f:read("*n", "*n")
      f:close()
    end
    if cx and cy then
      crossed = true
      local _, _, gx, gy = CrossInterfaceRay(cx / 640, cy / 480)
      note(string.format("cross %.3f %.3f aim %.3f %.3f", gx, gy, x, y))
    end
  end
  return setWeaponPos(x, y, z, object)
end
)";

bool CrossHairWhite(plat::Color c) { return Red(c) > 190 && Green(c) > 190 && Blue(c) > 190; }

// The centre of the white cross hair (four bars, 8 pixels long and 3 wide,
// round a gap 8 pixels across): the point whose bars are lit and whose gap
// is not, best; -1, -1 when nothing on the screen looks like it.
void FindCrossHair(const Screen& s, int& foundX, int& foundY)
{
    foundX = foundY = -1;
    int best = 0;
    for (int cy = 13; cy + 13 < static_cast<int>(s.height); ++cy)
        for (int cx = 13; cx + 13 < static_cast<int>(s.width); ++cx) {
            auto lit = [&](int dx, int dy) {
                return CrossHairWhite(s.At(static_cast<std::uint32_t>(cx + dx), static_cast<std::uint32_t>(cy + dy)));
            };
            int score = 0;
            for (int along = 5; along <= 10; ++along)
                for (int across = -1; across <= 1; ++across)
                    score += lit(-along, across) + lit(along, across) + lit(across, -along) + lit(across, along);
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) score += !lit(dx, dy);
            if (score > best) {
                best = score;
                foundX = cx;
                foundY = cy;
            }
        }
    // Lit bars (72 pixels) and a dark gap (25) nearly whole.
    if (best < 88) foundX = foundY = -1;
}

TEST(AimTest, TheFirstShotsOfAMissionGoWhereTheCrossHairShowsBeforeTheMouseMoves)
{
    if (kUnderSanitizers) GTEST_SKIP() << "relative mouse motion under the sanitizers";
    DemoSession session{{"Scripts", "Levels"}};
    if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
    const std::string data = kGameDir + "/Data";
    session.Folder().Write("Data/Scripts/jeep.lua", kAimProbe + ReadWholeFile(data + "/Scripts/jeep.lua"));
    // No enemies to push the car while the test looks.
    session.Folder().Write("Data/Levels/moon1.mis", QuietMission(ReadWholeFile(data + "/Levels/moon1.mis")));
    auto probe = [&] { return session.Folder().Exists("aim.txt") ? session.Folder().Read("aim.txt") : ""; };

    ASSERT_TRUE(session.Start()) << session.Output();
    // The mission's button is clicked near the screen's top left, far from
    // the point ahead of the car (below and right of the car on the screen).
    ASSERT_TRUE(session.PlayNewGame()) << session.Output();
    ASSERT_TRUE(PollUntil([&] { return probe().find("first ") != std::string::npos; }, 120))
        << probe() << session.Output();

    // The cross hair on the screen, where the mouse left it.
    int cx = -1, cy = -1;
    Screen shot;
    for (int tries = 0; tries < 40 && cx < 0; ++tries) {
        usleep(250000);
        shot = session.Shot();
        if (shot.width >= 640) FindCrossHair(shot, cx, cy);
    }
    SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");
    ASSERT_GE(cx, 0) << "no cross hair on the screen";
    EXPECT_LT(cy, 200) << cx;
    session.Folder().Write("cross.txt", std::to_string(cx) + " " + std::to_string(cy) + "\n");
    ASSERT_TRUE(PollUntil([&] { return probe().find("cross ") != std::string::npos; }, 60)) << probe();

    const std::string log = probe();
    float ax = 0, ay = 0, px = 0, py = 0, heading = 0, gx = 0, gy = 0, nowX = 0, nowY = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::sscanf(line.c_str(), "first %f %f car %f %f heading %f", &ax, &ay, &px, &py, &heading);
        std::sscanf(line.c_str(), "cross %f %f aim %f %f", &gx, &gy, &nowX, &nowY);
    }
    // A move heard before the cross hair was found would make the aim's
    // agreement no proof.
    ASSERT_EQ(log.substr(0, log.find("cross ")).find("mouse_move"), std::string::npos) << log;
    // The first aim is the ground under the cross hair, as is the aim now;
    // the point 40 units ahead of the car lies far from it.
    EXPECT_LT(std::hypot(ax - gx, ay - gy), 2.0) << log;
    EXPECT_LT(std::hypot(nowX - gx, nowY - gy), 2.0) << log;
    const float aheadX = px + 40 * std::cos(heading), aheadY = py + 40 * std::sin(heading);
    EXPECT_GT(std::hypot(ax - aheadX, ay - aheadY), 30.0) << log;
}

}  // namespace
