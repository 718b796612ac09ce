// The demo's missions played on the real program with the shipped levels,
// level script and main script: a checkpoint caged by its stage's force
// field is reached only once the stage's targets are destroyed (a driver
// script of the test's stands in for the player at the wheel and the
// trigger); a mission is lost when the level script's own clock runs out;
// and, won one after another, the missions open up to the last one and the
// game is finished.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "files/CPFileReader.h"
#include "support/DemoSession.h"
#include "support/GameDir.h"
#include "support/Poll.h"
#include "support/QuietMission.h"
#include "support/Sanitizers.h"

namespace {

using namespace demo;


// A script beside the game's own (in the categories "level" and "main")
// that writes down every command it hears.
const char* const kMissionProbe = R"lua(local out = io.open("probe.txt", "w")
local running = true
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    out:write("cmd ", command, " ", table.concat({GetCurrentParams(globalObject)}, ","), "\n")
    running = command ~= "release_all"
  end
  out:flush()
  if running then Update() end
end
out:close()
)lua";

// The car of the cage test: it drives for the first checkpoint of the
// first level; once the cage has stopped it, it drives to a spot short of
// each target of the first stage in turn and fires at it until its reward
// is paid; then it drives for the checkpoint again. It writes down what it
// does, with the game time.
const char* const kMissionDriver = R"lua(local out = io.open("driver.txt", "w")
local function note(...) out:write(string.format(...), "\n") out:flush() end
local checkpoint, targets = nil, {}
for line in io.lines("Data/Levels/level1.lvl.txt") do
  local x, y = string.match(line, "^chk1_%a+ (%S+) (%S+)")
  if x then checkpoint = {tonumber(x), tonumber(y)} end
  local kind, tx, ty = string.match(line, "^sfw2_0_(%a+) (%S+) (%S+)")
  if kind then targets[#targets + 1] = {tonumber(tx), tonumber(ty), kind = kind} end
end
-- Where to fire at each target from: ten units short of it, seen from
-- where the cage stopped the car, on the open ground it came over (beyond
-- a target there may be rocks).
local function spots(x, y)
  for _, t in ipairs(targets) do
    local dx, dy = x - t[1], y - t[2]
    local d = math.sqrt(dx * dx + dy * dy)
    t.spot = {t[1] + dx / d * 10, t[2] + dy / d * 10}
  end
end
local vehicle, running = nil, true
local phase, target, still, back, firing, money = "cage", 1, 0, 0, 0, 0
local lastx, lasty, clock = nil, nil, 0

-- The way (dx, dy) from (x, y), turned for a point wide of (cx, cy) when
-- it passes within r of it.
local function around(x, y, dx, dy, cx, cy, r, wide)
  local dist = math.sqrt(dx * dx + dy * dy)
  local ux, uy = dx / dist, dy / dist
  local t = (cx - x) * ux + (cy - y) * uy
  local px, py = x + ux * t - cx, y + uy * t - cy
  local off = math.sqrt(px * px + py * py)
  if t > 0 and t < dist and off < r then
    if off < 0.5 then px, py, off = -uy, ux, 1 end
    return cx + px / off * wide - x, cy + py / off * wide - y
  end
  return dx, dy
end

-- Steers for (gx, gy), round the cage and the target it makes for when
-- they stand in the way.
local function drive(x, y, gx, gy, dt, speed)
  local dx, dy = gx - x, gy - y
  local dist = math.sqrt(dx * dx + dy * dy)
  if phase == "targets" then
    dx, dy = around(x, y, dx, dy, checkpoint[1], checkpoint[2], 13, 17)
    dx, dy = around(x, y, dx, dy, targets[target][1], targets[target][2], 5, 8)
  end
  local turn = math.atan2(dy, dx) - GetPlayerDirection()
  while turn > math.pi do turn = turn - 2 * math.pi end
  while turn < -math.pi do turn = turn + 2 * math.pi end
  local throttle, steer = 30, math.max(-0.5, math.min(0.5, -turn))
  if math.abs(turn) > 1.2 then throttle = 15 end
  if dist < 8 then throttle = 10 end
  still = speed < 1 and still + dt or 0
  if back > 0 then
    back = back - dt
    throttle, steer = -20, -steer
  elseif phase ~= "cage" and still > 1.5 then
    back, still = 1, 0
  end
  SetCarParams(vehicle, throttle, steer)
  return dist
end

while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "add_object" then
      vehicle = StringToPointer(GetCurrentParams(globalObject))
    elseif command == "delete_object" and vehicle then
      SetShot(vehicle, false)
      Release(vehicle)
      vehicle = nil
    elseif command == "release_all" then
      running = false
      if vehicle then Release(vehicle) vehicle = nil end
    end
  end
  local dt = GetDeltaTime()
  clock = clock + dt
  if vehicle and dt > 0 then
    local x, y = GetPlayerPosition()
    local speed = lastx and math.sqrt((x - lastx) ^ 2 + (y - lasty) ^ 2) / dt or 10
    -- Its part along the heading: below 0 while the car rolls back.
    local h = GetPlayerDirection()
    local ahead = lastx and ((x - lastx) * math.cos(h) + (y - lasty) * math.sin(h)) / dt or 10
    lastx, lasty = x, y
    if phase == "cage" then
      drive(x, y, checkpoint[1], checkpoint[2], dt, speed)
      -- Stopped on the way, near the checkpoint but not at it.
      if still > 2 and math.abs(y - checkpoint[2]) < 30 then
        note("blocked %.2f %.2f at %.1f s", x, y, clock)
        phase, still, money = "targets", 0, GetMoney()
        spots(x, y)
      end
    elseif phase == "targets" then
      local t = targets[target]
      local dx, dy = t.spot[1] - x, t.spot[2] - y
      if firing > 0 or dx * dx + dy * dy < 16 then
        -- Reverse throttle brakes only while the car rolls forward: on a
        -- loaded machine one long frame takes it from rolling forward to
        -- rolling back, and no frame would find it slow enough to stop
        -- braking.
        SetCarParams(vehicle, firing == 0 and ahead > 1 and -15 or 0, 0)
        if speed <= 1 or firing > 0 then
          firing = firing + dt
          SetWeaponPos(t[1], t[2], 1.5, nil)
          SetShot(vehicle, true)
        end
        if GetMoney() > money or firing > 40 then
          note("%s %s %d at %.1f s", GetMoney() > money and "destroyed" or "missed", t.kind, GetMoney(), clock)
          SetShot(vehicle, false)
          money, firing, target = GetMoney(), 0, target + 1
          if not targets[target] then
            phase = "in"
            note("in at %.1f s", clock)
          end
        end
      else
        drive(x, y, t.spot[1], t.spot[2], dt, speed)
      end
    else
      drive(x, y, checkpoint[1], checkpoint[2], dt, speed)
    end
  end
  if running then Update() end
end
out:close()
)lua";

// What a new game's save holds of the mission reached.
std::int32_t SavedMission(const std::string& path)
{
    CPFileReader reader(path, true);
    if (FAILED(reader.Load())) return -1;
    reader.ReadString();
    reader.ReadInt();
    const std::int32_t mission = reader.ReadInt();
    return reader.IsOverrun() ? -1 : mission;
}

class MissionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        if (kUnderSanitizers) {
            // Relative mouse motion does not reach the slowed program's cursor
            // on this display (see the menu's test); the level script's rules
            // are covered by its own tests.
            GTEST_SKIP() << "relative mouse motion under the sanitizers";
        }
        session.AddLevelScript("probe", kMissionProbe);
    }

    std::string Text(const char* file) const { return session.Folder().Exists(file) ? session.Folder().Read(file) : ""; }

    DemoSession session{{"Scripts", "Meshes", "Levels"}};
};

TEST_F(MissionsTest, ACagedCheckpointIsReachedOnlyOnceItsStagesTargetsAreDestroyed)
{
    // The first mission as shipped, without its enemies and with ten
    // minutes a stage: the fight here is with the targets, at whatever pace
    // the machine draws.
    session.Folder().Write("Data/Levels/moon1.mis", QuietMission(ReadWholeFile(kGameDir + "/Data/Levels/moon1.mis"), "600"));
    session.Folder().Write("Data/Scripts/jeep.lua", kMissionDriver);
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_TRUE(session.PlayNewGame()) << session.Output();

    // The car drives for the checkpoint and the cage stops it short of it.
    ASSERT_TRUE(session.WaitForFile("driver.txt", "blocked", 180)) << Text("driver.txt") << session.Output();
    float x = 0, y = 0;
    ASSERT_EQ(std::sscanf(Text("driver.txt").c_str(), "blocked %f %f", &x, &y), 2) << Text("driver.txt");
    EXPECT_NEAR(x, 0, 1);
    EXPECT_GT(y, -62) << "the car is in the cage";
    EXPECT_EQ(Text("probe.txt").find("cmd check_point"), std::string::npos) << Text("probe.txt");

    // Its targets fall one by one, each paying its reward; then the cage is
    // gone, the checkpoint reached and, with no enemies left, the next one
    // shows.
    ASSERT_TRUE(session.WaitForFile("probe.txt", "cmd check_point 1,0.000000,-70.000000,0", 300))
        << Text("driver.txt") << Text("probe.txt") << session.Output();
    const std::string driver = Text("driver.txt");
    EXPECT_NE(driver.find("destroyed tower"), std::string::npos) << driver;
    EXPECT_EQ(driver.find("missed"), std::string::npos) << driver;
    std::size_t destroyed = 0;
    for (std::size_t at = driver.find("destroyed"); at != std::string::npos; at = driver.find("destroyed", at + 1))
        ++destroyed;
    EXPECT_EQ(destroyed, 3u) << driver;
    EXPECT_NE(driver.find("\nin at"), std::string::npos) << driver;
    EXPECT_TRUE(session.WaitForFile("probe.txt", "cmd say_show", 30)) << Text("probe.txt");
}

TEST_F(MissionsTest, TheMissionIsLostWhenTheLevelScriptsOwnClockRunsOut)
{
    // One stage of five seconds (six and a half in a normal game) and no
    // enemies; the level's script as shipped, with what it sends written down.
    session.Folder().Write("Data/Levels/moon1.mis", "1.0 5 0 1 walker,100 0 time_bonus,100\nsources\n");
    session.Folder().Write("Data/Scripts/level.lua", std::string(R"lua(local send = SendCommandByName
SendCommandByName = function(name, command, params)
  local out = io.open("sent.txt", "a")
  out:write(name, " ", command, " ", tostring(params), "\n")
  out:close()
  return send(name, command, params)
end
)lua") + ReadWholeFile(kGameDir + "/Data/Scripts/level.lua"));
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_TRUE(session.PlayNewGame()) << session.Output();
    const auto started = std::chrono::steady_clock::now();

    // The car stands at its start; the script's clock runs out, the display
    // says so and the mission is lost: the score table ends the game.
    ASSERT_TRUE(session.WaitForFile("sent.txt", "main mission_lost time", 120)) << Text("sent.txt") << session.Output();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
    EXPECT_NE(Text("sent.txt").find("gamemenu mission_text Time is up"), std::string::npos) << Text("sent.txt");
    EXPECT_EQ(Text("sent.txt").find("level_done"), std::string::npos) << Text("sent.txt");
    ASSERT_TRUE(session.WaitForLook(kScoresBack, ShownLook, 240)) << session.Output();
    // The level itself says nothing of its time.
    EXPECT_EQ(Text("probe.txt").find("time_out"), std::string::npos) << Text("probe.txt");
}

TEST_F(MissionsTest, WonOneAfterAnotherTheMissionsOpenUpToTheLastAndTheGameEnds)
{
    // A level script that wins its mission a moment after it starts.
    session.Folder().Write("Data/Scripts/level.lua", R"lua(local level, running, t = nil, true, 0
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "add_object" then
      level, t = StringToPointer(GetCurrentParams(globalObject)), 0
    elseif command == "delete_object" and level then
      Release(level)
      level = nil
    elseif command == "release_all" then
      running = false
      if level then Release(level) level = nil end
    end
  end
  t = t + GetDeltaTime()
  if level and t > 0.5 and t < 100 then
    t = 100
    SendCommandByName("main", "level_done", "")
  end
  if running then Update() end
end
)lua");
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_TRUE(session.Click(kNewGame)) << session.Output();
    const int missions = 11;
    for (int i = 1; i <= missions; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
        ASSERT_TRUE(session.Click(kShopMissions));
        // Every mission won so far and the next one are open, no more.
        ASSERT_TRUE(session.WaitForLook(Mission(i), ShownLook)) << session.Output();
        if (i < missions) {
            EXPECT_FALSE(session.WaitForLook(Mission(i + 1), ShownLook, 2));
        }
        ASSERT_TRUE(session.Click(Mission(i)));
        if (i < missions) {
            PollUntil([&] { return SavedMission("Data\\Saves\\save13.sav") == i; }, 60);
            ASSERT_EQ(SavedMission("Data\\Saves\\save13.sav"), i) << session.Output();
        }
    }
    // The last one won: the score table, then the shop, which autosaves the
    // game finished; every mission stays open to play again.
    ASSERT_TRUE(session.WaitForLook(kScoresBack, ShownLook, 240)) << session.Output();
    ASSERT_TRUE(session.Click(kScoresBack));
    PollUntil([&] { return SavedMission("Data\\Saves\\save13.sav") == missions; }, 60);
    EXPECT_EQ(SavedMission("Data\\Saves\\save13.sav"), missions);
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMissions));
    for (int i = 1; i <= missions; ++i) EXPECT_TRUE(session.WaitForLook(Mission(i), ShownLook)) << i;
}

}  // namespace
