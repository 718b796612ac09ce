// The first level's force fields met in play on the real program, with the
// shipped level, scripts and the first mission without its enemies: a
// driver put before the car's own script takes the wheel and the trigger.
// Off the road a pane of force field closes a pocket of rock; it stops the
// car until the two generators before it are destroyed, then goes with
// "Force field down" and the car drives in. At the first checkpoint, once
// its cage is down and it is reached, a field rises across the way the car
// came in, the gate on the way on stands, and both go with "Force field
// down" when the stage moves on (the test lets it, through the levels'
// script), after which the car drives out both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/DemoSession.h"
#include "support/GameDir.h"
#include "support/Poll.h"
#include "support/QuietMission.h"
#include "support/Sanitizers.h"
#include "support/TextCount.h"

namespace {

using namespace demo;


// Put before the car's own script. Each frame, after the car's script has
// read the keys and set the aim, it drives the plan's steps in turn:
//   {"go", x, y}            drive until within 4 units of the point
//   {"push", x, y, what}    drive for the point until the car stands still
//                           (noted "what x y") or reaches it ("what passed")
//   {"wait", file}          stand until the game folder holds the file
//   {"shoot", x, y, what}   stand and fire at the point until a reward is
//                           paid (noted "destroyed what money at x y") or
//                           40 s pass ("missed what money at x y")
//   {"note", text}          write the text down
// A step with "round" set to a point drives round the 17 units about it
// (a checkpoint's cage) when the way passes within 13. To stand, the car
// brakes (reverse throttle) only while it still rolls forward: on a car at
// rest or rolling back reverse throttle drives it backward, and on a loaded
// machine one long frame takes it from rolling forward to rolling back, so
// that no frame finds it slow enough to stop braking (it then backed into
// whatever stood behind it, the tower it was to fire at among them).
const char* const kDriver = R"lua(local driverOut = io.open("driver.txt", "w")
local function note(...) driverOut:write(string.format(...), "\n") driverOut:flush() end
local function exists(name)
  local f = io.open(name)
  if f then f:close() end
  return f ~= nil
end
local car, step, fresh, still, back, firing, money = nil, 1, true, 0, 0, 0, 0
local lastx, lasty = nil, nil
local getCommand, update = GetCurrentCommand, Update
GetCurrentCommand = function(object)
  local command = getCommand(object)
  if command == "add_object" then
    car, step, fresh, lastx = StringToPointer(GetCurrentParams(object)), 1, true, nil
  elseif command == "delete_object" or command == "release_all" then
    car = nil
  end
  return command
end

local function steer(x, y, gx, gy, dt, unstick, round)
  local dx, dy = gx - x, gy - y
  local dist = math.sqrt(dx * dx + dy * dy)
  if round and dist > 0 then
    local ux, uy = dx / dist, dy / dist
    local t = (round[1] - x) * ux + (round[2] - y) * uy
    local px, py = x + ux * t - round[1], y + uy * t - round[2]
    local off = math.sqrt(px * px + py * py)
    if t > 0 and t < dist and off < 13 then
      if off < 0.5 then px, py, off = -uy, ux, 1 end
      dx, dy = round[1] + px / off * 17 - x, round[2] + py / off * 17 - y
    end
  end
  local turn = math.atan2(dy, dx) - GetPlayerDirection()
  while turn > math.pi do turn = turn - 2 * math.pi end
  while turn < -math.pi do turn = turn + 2 * math.pi end
  local throttle, wheel = 30, math.max(-0.5, math.min(0.5, -turn))
  if math.abs(turn) > 1.2 then throttle = 15 end
  if dist < 8 then throttle = 10 end
  if back > 0 then
    back = back - dt
    throttle, wheel = -20, -wheel
  elseif unstick and still > 1.5 then
    back, still = 1, 0
  end
  SetCarParams(car, throttle, wheel)
  return dist
end

local function stand(ahead)
  SetCarParams(car, ahead > 1 and -15 or 0, 0)
end

Update = function()
  local dt = GetDeltaTime()
  local s = plan[step]
  if car and dt > 0 and s then
    local x, y = GetPlayerPosition()
    local speed = lastx and math.sqrt((x - lastx) ^ 2 + (y - lasty) ^ 2) / dt or 10
    -- Its part along the heading: below 0 while the car rolls back.
    local h = GetPlayerDirection()
    local ahead = lastx and ((x - lastx) * math.cos(h) + (y - lasty) * math.sin(h)) / dt or 10
    lastx, lasty = x, y
    still = speed < 1 and still + dt or 0
    local starting = fresh
    fresh = false
    local done = false
    if s[1] == "go" then
      done = steer(x, y, s[2], s[3], dt, true, s.round) < 4
    elseif s[1] == "push" then
      if steer(x, y, s[2], s[3], dt, false) < 4 then
        note("%s passed", s[4])
        done = true
      elseif still > 2 then
        note("%s %.2f %.2f", s[4], x, y)
        done = true
      end
    elseif s[1] == "wait" then
      stand(ahead)
      done = exists(s[2])
    elseif s[1] == "shoot" then
      if starting then money, firing = GetMoney(), 0 end
      SetCarParams(car, firing == 0 and ahead > 1 and -15 or 0, 0)
      if speed <= 1 or firing > 0 then
        firing = firing + dt
        -- The trigger first: the aim fires what the trigger holds.
        SetShot(car, true)
        SetWeaponPos(s[2], s[3], 1.5, nil)
      end
      if GetMoney() > money or firing > 40 then
        note("%s %s %d at %.2f %.2f", GetMoney() > money and "destroyed" or "missed", s[4], GetMoney(), x, y)
        SetShot(car, false)
        done = true
      end
    elseif s[1] == "note" then
      note("%s", s[2])
      done = true
    end
    if done then
      step, fresh, still, back = step + 1, true, 0, 0
      if not plan[step] then SetCarParams(car, 0, 0) end
    end
  end
  return update()
end
)lua";

// Put before the display's script: what it is told of the checkpoints and
// the mission's words, written down.
const char* const kMenuLog = R"lua(local menuOut = io.open("menu.txt", "w")
local getMenuCommand = GetCurrentCommand
GetCurrentCommand = function(object)
  local command = getMenuCommand(object)
  if command == "mission_text" or command == "check_point" then
    menuOut:write(command, " ", table.concat({GetCurrentParams(object)}, ","), "\n")
    menuOut:flush()
  end
  return command
end
)lua";

// The force field's cyan light over the ground: green and blue well above
// red (the grass under it is green alone, the rock grey).
bool FieldLight(plat::Color c) { return Green(c) > Red(c) + 60 && Blue(c) > Red(c) + 40 && Blue(c) >= 100; }

// Field light round the middle of the screen, where the car stands; -1
// for a shot that could not be taken.
int FieldAroundTheCar(const Screen& shot)
{
    return shot.width >= 640 ? CountPixels(shot, 160, 100, 480, 380, FieldLight) : -1;
}

class BarriersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        if (kUnderSanitizers) GTEST_SKIP() << "relative mouse motion under the sanitizers";
        const std::string scripts = kGameDir + "/Data/Scripts/";
        session.Folder().Write("Data/Scripts/gamemenu.lua", kMenuLog + ReadWholeFile(scripts + "gamemenu.lua"));
        // The first mission without enemies, each stage with time to spare.
        session.Folder().Write("Data/Levels/moon1.mis",
                               QuietMission(ReadWholeFile(kGameDir + "/Data/Levels/moon1.mis"), "600"));
    }

    // The driver with its plan, before the car's own script.
    void Drive(const std::string& plan)
    {
        session.Folder().Write("Data/Scripts/jeep.lua", plan + "\n" + kDriver +
                                                            ReadWholeFile(kGameDir + "/Data/Scripts/jeep.lua"));
    }

    // From the main menu, a new game through the shop to the first mission.
    void PlayTheFirstMission()
    {
        ASSERT_TRUE(session.Start()) << session.Output();
        ASSERT_TRUE(session.PlayNewGame()) << session.Output();
    }

    std::string Text(const char* file) const { return session.Folder().Exists(file) ? session.Folder().Read(file) : ""; }
    std::string Logs() { return "driver:\n" + Text("driver.txt") + "menu:\n" + Text("menu.txt") + session.Output(); }

    // Waits for the driver's note and reads the position written after it.
    bool Noted(const std::string& what, float& x, float& y, double seconds = 180)
    {
        if (!session.WaitForFile("driver.txt", what + " ", seconds)) return false;
        const std::string driver = Text("driver.txt");
        return std::sscanf(driver.c_str() + driver.find(what + " ") + what.size(), "%f %f", &x, &y) == 2;
    }

    // Waits until the file holds the text n times.
    bool WaitForCount(const char* file, const std::string& what, int n, double seconds) const
    {
        return PollUntil([&] { return Count(Text(file), what) >= n; }, seconds);
    }

    DemoSession session{{"Scripts", "Levels"}};
};

TEST_F(BarriersTest, TheGeneratorsDestroyedTakeDownTheFieldThatClosesThePocket)
{
    // Up to the pocket's mouth and against its field; the generators shot
    // from there; then into the pocket.
    Drive(R"lua(plan = {
  {"go", 10, 40}, {"go", 18, 32}, {"push", 52, 32, "blocked"}, {"wait", "looked"},
  {"shoot", 26, 25, "generator"}, {"shoot", 26, 39, "generator"}, {"wait", "looked again"},
  {"go", 52, 32}, {"note", "inside"},
})lua");
    PlayTheFirstMission();

    // The field stops the car at the mouth, in sight.
    float x = 0, y = 0;
    ASSERT_TRUE(Noted("blocked", x, y)) << Logs();
    EXPECT_GT(x, 28) << "stopped short of the mouth";
    EXPECT_LT(x, 36) << "in the mouth";
    EXPECT_NEAR(y, 32, 5);
    const Screen up = session.ShotWhen([](const Screen& s) { return FieldAroundTheCar(s) > 500; });
    SaveShotIfAsked(up, "VEXMOOR_SCREENSHOT_FIELD_UP");
    EXPECT_GT(FieldAroundTheCar(up), 500);
    EXPECT_EQ(Text("menu.txt").find("Force field down"), std::string::npos) << Logs();
    session.Folder().Write("looked", "");

    // Both generators fall, each paying its reward; then the field goes.
    ASSERT_TRUE(session.WaitForFile("menu.txt", "mission_text Force field down", 180)) << Logs();
    const Screen down = session.ShotWhen(
        [&](const Screen& s) { return FieldAroundTheCar(s) >= 0 && FieldAroundTheCar(s) * 4 < FieldAroundTheCar(up); });
    SaveShotIfAsked(down, "VEXMOOR_SCREENSHOT_FIELD_DOWN");
    EXPECT_GE(FieldAroundTheCar(down), 0);
    EXPECT_LT(FieldAroundTheCar(down) * 4, FieldAroundTheCar(up));
    // The driver writes down the second reward a frame or so after the
    // field has gone.
    EXPECT_TRUE(WaitForCount("driver.txt", "destroyed generator", 2, 60)) << Logs();
    EXPECT_EQ(Text("driver.txt").find("missed"), std::string::npos) << Logs();
    session.Folder().Write("looked again", "");

    // The car drives into the pocket.
    EXPECT_TRUE(session.WaitForFile("driver.txt", "inside", 120)) << Logs();
    EXPECT_EQ(Count(Text("menu.txt"), "Force field down"), 1) << Logs();
}

TEST_F(BarriersTest, TheArenaClosesBehindTheCarAtTheCheckpointAndOpensWithItsGateWhenTheStageMovesOn)
{
    // The levels' script holds the next checkpoint back until the test
    // lets it show.
    const std::string scripts = kGameDir + "/Data/Scripts/";
    session.Folder().Write("Data/Scripts/level.lua", std::string(R"lua(local showCheckPoint, levelUpdate = ShowCheckPoint, Update
local held = false
ShowCheckPoint = function() held = true end
Update = function()
  local go = io.open("go")
  if held and go then
    held = false
    showCheckPoint()
  end
  if go then go:close() end
  return levelUpdate()
end
)lua") + ReadWholeFile(scripts + "level.lua"));
    // Down the road into the arena and against the checkpoint's cage; its
    // three targets shot from beyond them; into the checkpoint; against the
    // gate; against the way in; then, once the stage has moved on, out
    // through the way in, back and out through the gate.
    Drive(R"lua(local cage = {0, -70}
plan = {
  {"push", 0, -70, "caged"},
  {"go", 34.8, -77, round = cage}, {"shoot", 25, -75, "tower"},
  {"go", -28.6, -87.1, round = cage}, {"shoot", -20, -82, "crate"},
  {"go", -26.6, -53.6, round = cage}, {"shoot", -18, -58, "crate"},
  {"go", 0, -70}, {"note", "at the checkpoint"},
  {"push", -50, -48, "gate"},
  {"go", -5, -58}, {"push", 0, -20, "held"}, {"wait", "looked"},
  {"go", 0, -30}, {"note", "out"},
  {"go", 0, -56}, {"go", -20, -60}, {"go", -50, -48}, {"note", "through the gate"},
})lua");
    PlayTheFirstMission();

    // In through the way in (no field there yet), then stopped by the cage.
    float x = 0, y = 0;
    ASSERT_TRUE(Noted("caged", x, y)) << Logs();
    EXPECT_LT(y, -50) << "stopped before the arena";
    EXPECT_GT(y, -62) << "in the cage";

    // The cage's targets fall, the checkpoint is reached.
    ASSERT_TRUE(session.WaitForFile("menu.txt", "check_point 1,", 240)) << Logs();
    EXPECT_EQ(Count(Text("driver.txt"), "destroyed"), 3) << Logs();

    // The gate on the way on stands and stops the car.
    ASSERT_TRUE(Noted("gate", x, y)) << Logs();
    EXPECT_GT(x, -38) << "through the gate";
    EXPECT_LT(x, -24) << "stopped short of the gate";

    // So does the field risen across the way in, in sight in front of the car.
    ASSERT_TRUE(Noted("held", x, y)) << Logs();
    EXPECT_NEAR(x, 0, 7) << "beside the way in";
    EXPECT_LT(y, -44) << "out of the arena";
    EXPECT_GT(y, -52) << "stopped short of the way in";
    const Screen risen = session.ShotWhen([](const Screen& s) { return FieldAroundTheCar(s) > 500; });
    SaveShotIfAsked(risen, "VEXMOOR_SCREENSHOT_ARENA_CLOSED");
    EXPECT_GT(FieldAroundTheCar(risen), 500);
    // One "Force field down" so far: the cage's.
    EXPECT_EQ(Count(Text("menu.txt"), "Force field down"), 1) << Logs();
    EXPECT_EQ(Text("driver.txt").find("passed"), std::string::npos) << Logs();

    // The stage moves on: the gate goes, with its word, and the field with it.
    session.Folder().Write("go", "");
    ASSERT_TRUE(WaitForCount("menu.txt", "Force field down", 2, 60)) << Logs();
    const Screen gone = session.ShotWhen(
        [&](const Screen& s) { return FieldAroundTheCar(s) >= 0 && FieldAroundTheCar(s) * 4 < FieldAroundTheCar(risen); });
    SaveShotIfAsked(gone, "VEXMOOR_SCREENSHOT_ARENA_OPEN");
    EXPECT_GE(FieldAroundTheCar(gone), 0);
    EXPECT_LT(FieldAroundTheCar(gone) * 4, FieldAroundTheCar(risen));
    session.Folder().Write("looked", "");

    // Out through the way in, and back and out through the gate.
    EXPECT_TRUE(session.WaitForFile("driver.txt", "out", 120)) << Logs();
    EXPECT_TRUE(session.WaitForFile("driver.txt", "through the gate", 120)) << Logs();
}

}  // namespace
