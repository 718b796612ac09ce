// The field a player meets, on the real program under Xvfb, in levels of
// the test's own: a car driven into the field's edge stays on the field
// and the view never shows the void beyond it; at a level's start the
// arrow at the screen's edge and the minimap agree with the view (the
// car's own script sets the camera); and mines dropped by a car that
// stands lie there until their time ends, or go off under an enemy that
// comes to them without hurting the car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/LevelFile.h"
#include "LevelWriter.h"
#include "support/GameDir.h"
#include "support/MainScriptSteps.h"
#include "support/CommandLogFile.h"
#include "support/RunningGame.h"
#include "support/ScratchDir.h"
#include "support/ScreenShot.h"
#include "support/StartingCar.h"
#include "support/Xvfb.h"

namespace {

namespace fs = std::filesystem;


// The main scripts' first lines: the shared steps, a wait for one of the
// test's files and a wait for the car to settle.
const std::string kPrologue = kMainScriptSteps + std::string(R"(
local function wait_for(name)
  while not given(name) do Update() end
end
-- A second of game time and then until the car has stood still for ten
-- frames: a slow machine's first frames after a load are long ones.
local function settle()
  wait(1)
  local still, lx, ly = 0, nil, nil
  while still < 10 do
    Update()
    local x, y = GetPlayerPosition()
    if lx and math.abs(x - lx) < 0.001 and math.abs(y - ly) < 0.001 then
      still = still + 1
    else
      still = 0
    end
    lx, ly = x, y
  end
end
)");

const char* const kFieldEpilogue = R"(
note('done')
out:close()
KillAllTasks()
Update()
)";

// A game folder with the shipped Data, the test's levels (the demo level's
// ground and pictures under each name) and scripts, the default keys, on a
// 640 x 480 window of a private X server.
class FieldGame {
public:
    FieldGame()
    {
        game.LinkData({"Meshes", "Scripts", "Levels", "Textures"});
        game.Write("Data/player.dat", kStartingCar);
        game.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
        game.Write("Actions.cfg", ReadWholeFile(kGameDir + "/Data/Actions.cfg"));
    }

    bool Available() const { return game.Available(); }

    // A level from its source text, named name; its own model's script,
    // when given, is the level's.
    void Level(const std::string& name, const std::string& source, const std::string& script = "")
    {
        LevelFile level;
        std::string error;
        ASSERT_TRUE(levelgen::ParseLevelSource(source, level, error)) << error;
        const std::vector<std::uint8_t> bytes = levelgen::EncodeLevel(level);
        game.Write("Data/Levels/" + name + ".lvl", std::string(bytes.begin(), bytes.end()));
        game.Write("Data/Meshes/" + name + ".rdf",
                   "mesh = level1.msh\n[level1]\neffectfile = holey.fx\ntexturefile1 = checker.tga\n" +
                       (script.empty() ? "" : "script = " + script + "\n"));
        fs::create_directory_symlink(kGameDir + "/Data/Textures/level1", game.Folder() + "/Data/Textures/" + name);
    }

    void Scripts(const std::string& list, const std::string& main)
    {
        game.Write("Data/Scripts/list.dat", list);
        game.Write("Data/Scripts/main.lua", main);
    }

    void Start() { game.Start({"VEXMOOR_LOG=verbose"}); }

    std::string Text(const std::string& name) const { return game.Exists(name) ? game.Read(name) : ""; }
    bool Noted(const std::string& line) const { return Text("main.txt").find(line + "\n") != std::string::npos; }
    bool WaitForNote(const std::string& line, double seconds)
    {
        return game.WaitUntil([&] { return Noted(line); }, seconds);
    }
    void Go(const std::string& name) const { game.Write(name, ""); }

    // Keys and buttons to the game's window.
    void Xdotool(const std::vector<std::string>& args)
    {
        FindWindow();
        game.X().Xdotool(args);
    }

    // The game's 640 x 480 window out of the server's larger screen; empty
    // when it cannot be read.
    Screen Shot()
    {
        FindWindow();
        const Screen whole = GrabScreen(game.X());
        Screen shot;
        if (whole.Empty() || left < 0 || top < 0 || static_cast<std::uint32_t>(left + 640) > whole.width ||
            static_cast<std::uint32_t>(top + 480) > whole.height)
            return shot;
        shot.width = 640;
        shot.height = 480;
        shot.pixels.reserve(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                shot.pixels.push_back(
                    whole.At(static_cast<std::uint32_t>(left + x), static_cast<std::uint32_t>(top + y)));
        return shot;
    }

    RunningGame game{RunningGame::Display::X, RunningGame::Content::Own};

private:
    // The window, focused (there is no window manager), and where it lies.
    void FindWindow()
    {
        if (!window.empty()) return;
        window = game.X().WindowId("Vexmoor");
        if (window.empty()) return;
        game.X().Xdotool({"windowfocus", "--sync", window});
        const std::string shell = game.X().Xdotool({"getwindowgeometry", "--shell", window});
        std::istringstream lines(shell);
        for (std::string line; std::getline(lines, line);) {
            std::sscanf(line.c_str(), "X=%d", &left);
            std::sscanf(line.c_str(), "Y=%d", &top);
        }
    }

    std::string window;
    int left = -1, top = -1;
};

struct GroundPoint {
    float x, y;
};

std::vector<GroundPoint> LoggedPositions(const std::string& log)
{
    std::vector<GroundPoint> out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        GroundPoint p{};
        if (std::sscanf(line.c_str(), "pos %f %f", &p.x, &p.y) == 2) out.push_back(p);
    }
    return out;
}

// The screen's clear colour, where nothing is drawn.
bool Void(plat::Color c) { return Red(c) <= 8 && Green(c) <= 8 && Blue(c) <= 8; }

// The difference of two angles in degrees, folded into 0 to 180.
double AngleBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

// The angle in degrees (screen, y down) of the direction from (x0, y0) to (x1, y1).
double ScreenAngle(double x0, double y0, double x1, double y1)
{
    double a = std::atan2(y1 - y0, x1 - x0) * 180 / std::numbers::pi;
    return a < 0 ? a + 360 : a;
}

// ---- The edge -------------------------------------------------------------

// Notes the car's place every quarter second until the test says "stop".
const std::string kEdgeMain = kPrologue + std::string(R"(
note('level ' .. tostring(InitLevel('edge')))
StartLevel()
settle()
note('ready')
local t = 0
while not given('stop') do
  Update()
  t = t + GetDeltaTime()
  if t >= 0.25 then
    t = 0
    local x, y = GetPlayerPosition()
    note(string.format('pos %.2f %.2f', x, y))
  end
end
StopLevel()
DeleteLevel()
)") + kFieldEpilogue;

TEST(FieldTest, ACarDrivenIntoTheEdgeStaysOnTheFieldWithTheFogInView)
{
    // The 200 x 200 field's south edge head on, and its north-west corner
    // backwards: the car stops short of each, at the fence under the haze.
    const struct {
        const char* name;
        const char* player;  // x y z heading (the car at 0 faces -y)
        const char* key;
        float minX, maxX, minY, maxY;  // where it must come to rest
    } cases[] = {
        {"south edge", "20 80 0 180", "w", 15, 25, 92, 98},
        {"north-west corner backwards", "-88 -88 0 135", "s", -98, -92, -98, -92},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FieldGame game;
        if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
        game.Level("edge", std::string("half 100 100\nlight 0xFFF4E0 0.4 0.3 -1\nplayer ") + c.player + "\n");
        game.Scripts("main t_system main\njeep t_level action_listener interface\n", kEdgeMain);
        game.Start();
        ASSERT_TRUE(game.WaitForNote("ready", 60)) << game.Text("main.txt") << game.game.Output();

        game.Xdotool({"keydown", c.key});
        // Driven on until it has stood for two seconds (eight places alike).
        const bool stopped = game.game.WaitUntil(
            [&] {
                const std::vector<GroundPoint> p = LoggedPositions(game.Text("main.txt"));
                if (p.size() < 12) return false;
                for (std::size_t i = p.size() - 8; i < p.size(); ++i)
                    if (std::fabs(p[i].x - p.back().x) > 0.05f || std::fabs(p[i].y - p.back().y) > 0.05f)
                        return false;
                return std::fabs(p.back().x - p.front().x) + std::fabs(p.back().y - p.front().y) > 3;
            },
            120);
        // Pressed against the fence: what the view shows.
        const Screen shot = game.Shot();
        game.Xdotool({"keyup", c.key});
        SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT_EDGE");
        const std::vector<GroundPoint> places = LoggedPositions(game.Text("main.txt"));
        ASSERT_TRUE(stopped) << game.Text("main.txt");
        const GroundPoint rest = places.back();
        EXPECT_GE(rest.x, c.minX);
        EXPECT_LE(rest.x, c.maxX);
        EXPECT_GE(rest.y, c.minY);
        EXPECT_LE(rest.y, c.maxY);
        // Never past the edge on its way.
        float farthest = 0;
        for (const GroundPoint& p : places) farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y)});
        EXPECT_LT(farthest, 99);
        // Haze and its bank beyond the edge fill the view: no pixel of the
        // void (the car's tyres may be as dark as a few dozen).
        ASSERT_GE(shot.width, 640u);
        EXPECT_LT(CountPixels(shot, 0, 0, 640, 480, Void), 300);

        game.Go("stop");
        EXPECT_EQ(game.game.Wait(60), 0) << game.game.Output();
        EXPECT_TRUE(game.Noted("done")) << game.Text("main.txt");
    }
}

// ---- The view, the arrow and the minimap ----------------------------------

// For each level: the display shown, the level started, then the screen's
// own angles (degrees, y down, from the middle) of the car's heading and of
// the way to the checkpoint, found through the camera's pick
// (CrossInterfaceRay: the ground under a screen point), and the display's
// checkpoint arrow; then it waits for the test's shots.
const std::string kViewMain = kPrologue + std::string(R"(
local hud = CreateInterface('gamemenu', 0)

-- The screen angle whose ground point, 100 pixels from the middle, lies in
-- the world direction a from the car.
local function screen_angle(a)
  local px, py = GetPlayerPosition()
  local best, bestMiss = nil, 10
  for degrees = 0, 359 do
    local r = math.rad(degrees)
    local _, _, x, y = CrossInterfaceRay((320 + 100 * math.cos(r)) / 640, (240 + 100 * math.sin(r)) / 480)
    if x then
      local miss = math.abs((math.atan2(y - py, x - px) - a + math.pi) % (2 * math.pi) - math.pi)
      if miss < bestMiss then best, bestMiss = degrees, miss end
    end
  end
  return best or -1
end

local function view(name, cx, cy)
  note('level ' .. name .. ' ' .. tostring(InitLevel(name)))
  ActivateInterface(hud)
  StartLevel()
  settle()
  local px, py = GetPlayerPosition()
  note(string.format('%s heading %d', name, screen_angle(GetPlayerDirection())))
  note(string.format('%s checkpoint %d', name, screen_angle(math.atan2(cy - py, cx - px))))
  local ax, ay = GetWindowPosition(hud, 'arrow')
  note(string.format('%s arrow %.1f %.1f', name, ax, ay))
  note('shoot ' .. name)
  wait_for('shot_' .. name)
  DeactivateInterface(hud)
  StopLevel()
  DeleteLevel()
  Update()
end

view('view1', 60, 0)
view('view2', -63.37, 2.38)
Release(hud)
)") + kFieldEpilogue;

// The minimap's arrows on a 640 x 480 screen: the square from (447, 287),
// 147 pixels a side, the car's arrow in its middle.
constexpr double kMapX = 447 + 73.5, kMapY = 287 + 73.5;
bool CarArrow(plat::Color c) { return Red(c) > 200 && Green(c) > 170 && Blue(c) < 110; }
bool TargetArrow(plat::Color c) { return Blue(c) > 200 && Green(c) > 150 && Red(c) < 120; }

// Where the car's arrow on the minimap points (degrees, y down): the turn
// of its dart (tip 9 pixels ahead, back corners 6 aside and 5.4 behind, a
// notch 1.8 behind) that covers the arrow's pixels best.
double CarArrowAngle(const Screen& s)
{
    const int x0 = static_cast<int>(kMapX) - 14, y0 = static_cast<int>(kMapY) - 14;
    double best = -1, bestScore = -1;
    for (int degrees = 0; degrees < 360; ++degrees) {
        const double r = degrees * std::numbers::pi / 180;
        const double fx = std::cos(r), fy = std::sin(r);
        int both = 0, either = 0;
        for (int y = y0; y < y0 + 28; ++y)
            for (int x = x0; x < x0 + 28; ++x) {
                const double dx = x + 0.5 - kMapX, dy = y + 0.5 - kMapY;
                const double ahead = dx * fx + dy * fy, aside = std::fabs(-dx * fy + dy * fx);
                // Inside the dart: between the back edges and the front ones.
                const bool inside = ahead <= 9 - aside * (14.4 / 6) && ahead >= -1.8 - aside * (3.6 / 6) &&
                                    aside <= 6;
                const bool lit = CarArrow(s.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
                both += inside && lit;
                either += inside || lit;
            }
        const double score = either ? static_cast<double>(both) / either : 0;
        if (score > bestScore) {
            bestScore = score;
            best = degrees;
        }
    }
    return best;
}

TEST(FieldTest, TheArrowAndTheMinimapAgreeWithTheView)
{
    FieldGame game;
    if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
    // Two fields of 250 x 250, the car facing east and then a little north
    // of north-west, its first checkpoint 110 units ahead, out of view.
    const char* const header = "half 125 125\nlight 0xFFF4E0 0.4 0.3 -1\n";
    game.Level("view1", std::string(header) + "player -50 0 0 90\nchk1_flag 60 0 0 0\n");
    game.Level("view2", std::string(header) + "player 40 40 0 290\nchk1_flag -63.37 2.38 0 0\n");
    game.Scripts("main t_system main\njeep t_level action_listener interface\ngamemenu t_interface interface\n",
                 kViewMain);
    game.Start();

    for (const char* name : {"view1", "view2"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(game.WaitForNote(std::string("shoot ") + name, 120)) << game.Text("main.txt")
                                                                         << game.game.Output();
        const std::string log = game.Text("main.txt");
        int heading = -1, checkpoint = -1;
        float ax = 0, ay = 0;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            std::sscanf(line.c_str(), (std::string(name) + " heading %d").c_str(), &heading);
            std::sscanf(line.c_str(), (std::string(name) + " checkpoint %d").c_str(), &checkpoint);
            std::sscanf(line.c_str(), (std::string(name) + " arrow %f %f").c_str(), &ax, &ay);
        }
        ASSERT_GE(heading, 0) << log;
        ASSERT_GE(checkpoint, 0) << log;
        // The car drives toward its checkpoint: on the screen as in the world.
        EXPECT_LE(AngleBetween(heading, checkpoint), 3) << heading << " " << checkpoint;

        // The display's arrow stands on the screen's edge, the way the
        // checkpoint lies in the view (its place leans a few degrees toward
        // the corner it is taken from).
        EXPECT_LE(AngleBetween(ScreenAngle(320, 240, ax, ay), checkpoint), 15) << ax << " " << ay;
        // It stands on a side edge, or where the free band between the top
        // lines and the panel ends, above or below.
        EXPECT_TRUE(ax < 40 || ax > 600 || ay < 90 || ay > 390) << ax << " " << ay;

        // The minimap: the car's arrow points the way the car faces in the
        // view, and the checkpoint's blinking arrow stands that way from it.
        Screen shot;
        int targetPixels = 0;
        for (int tries = 0; tries < 40 && targetPixels < 6; ++tries) {
            shot = game.Shot();
            if (shot.width >= 640) targetPixels = CountPixels(shot, 447, 287, 594, 434, TargetArrow);
        }
        SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT_VIEW");
        ASSERT_GE(targetPixels, 6);
        EXPECT_LE(AngleBetween(CarArrowAngle(shot), heading), 12) << CarArrowAngle(shot) << " " << heading;
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 287; y < 434; ++y)
            for (int x = 447; x < 594; ++x)
                if (TargetArrow(shot.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
        EXPECT_LE(AngleBetween(ScreenAngle(kMapX, kMapY, sx / n, sy / n), checkpoint), 12);
        game.Go(std::string("shot_") + name);
    }
    EXPECT_EQ(game.game.Wait(60), 0) << game.game.Output();
    EXPECT_TRUE(game.Noted("done")) << game.Text("main.txt");
}

// ---- Mines ----------------------------------------------------------------

// The car stands facing south-east (up the screen); at the test's word it
// drops two mines behind it, which land north-west of it (below it on the
// screen) and lie there; with an enemy, a walker comes up from behind.
std::string MinesMain(bool walker)
{
    return kPrologue + std::string(R"(
note('level ' .. tostring(InitLevel('mines')))
-- The mission brings the walker's body.
LoadMissionInfo('mines.mis')
StartLevel()
settle()
note('base')
wait_for('go_base')
io.open('drop', 'w'):close()
wait_for('dropped')
wait(2.5)
note('resting')
wait_for('go_resting')
)") + (walker ? R"(
local px, py = GetPlayerPosition()
AddEnemy('walker', px - 11, py - 11)
note('walker ' .. GetAICount())
local t = 0
while GetAICount() > 0 and t < 30 do Update() t = t + GetDeltaTime() end
note(string.format('left %d', GetAICount()))
wait(1)
)"
                    : R"(
-- The mines' time (eight seconds here) runs out.
wait(7)
note('expired')
wait_for('go_expired')
)") + R"(
StopLevel()
DeleteLevel()
)" + kFieldEpilogue;
}

// The test's car script: the view the shipped car script sets, every hit
// written down, and the mine button held a second and a bit (two mines)
// once the file "drop" is there.
const char* const kFieldMineCar = R"(
local out = io.open('car.txt', 'w')
local running = true
local vehicle = nil
local dropping = nil
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local params = {GetCurrentParams(globalObject)}
    if command == 'damage' then out:write('damage ', params[1] or '', '\n') out:flush() end
    if command == 'add_object' then
      vehicle = StringToPointer(params[1])
      SetCameraZAngle(math.pi / 2)
    elseif command == 'delete_object' and vehicle then
      SetMineShot(vehicle, false)
      Release(vehicle)
      vehicle = nil
    elseif command == 'release_all' then
      running = false
    end
  end
  if vehicle then
    if not dropping then
      local f = io.open('drop')
      if f then f:close() dropping = 0 end
    elseif dropping >= 0 then
      dropping = dropping + GetDeltaTime()
      if dropping > 1.2 then
        io.open('dropped', 'w'):close()
        dropping = -1
      end
    end
    SetMineShot(vehicle, dropping ~= nil and dropping >= 0)
  end
  if running then Update() end
end
out:close()
)";

// Below the car (clear of its tyres), where its mines land.
constexpr int kMinesX0 = 200, kMinesY0 = 265, kMinesX1 = 440, kMinesY1 = 400;

TEST(FieldTest, MinesDroppedByAStandingCarLieThereOrGoOffUnderAnEnemyOnly)
{
    for (const bool walker : {false, true}) {
        SCOPED_TRACE(walker ? "a walker comes" : "no enemy");
        FieldGame game;
        if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
        game.Level("mines", "half 100 100\nlight 0xFFF4E0 0.4 0.3 -1\nplayer 0 0 0 135\n", "level");
        // The shipped weapons with the contact mine's time cut to 8 seconds.
        const std::string weapons = ReadWholeFile(kGameDir + "/Data/weapons.dat");
        const std::string shorter = std::regex_replace(weapons, std::regex("(\nmine1 mine [^;]*;)[^;]*;"), "$018;");
        ASSERT_NE(shorter, weapons);
        game.game.Write("Data/weapons.dat", shorter);
        // One stage of walkers that the level's script never starts.
        game.game.Write("Data/Levels/mines.mis", "1.0 5 0 1 walker,100 0 time_bonus,100\nsources\n");
        game.Scripts("main t_system main\njeep t_level action_listener\nlevel t_level level\n", MinesMain(walker));
        game.game.Write("Data/Scripts/jeep.lua", kFieldMineCar);
        game.game.Write("Data/Scripts/level.lua", CommandLogFile("level.txt", "enemy_death = true"));
        game.Start();

        ASSERT_TRUE(game.WaitForNote("base", 60)) << game.Text("main.txt") << game.game.Output();
        const Screen base = game.Shot();
        game.Go("go_base");
        ASSERT_TRUE(game.WaitForNote("resting", 60)) << game.Text("main.txt");
        const Screen resting = game.Shot();
        SaveShotIfAsked(resting, "VEXMOOR_SCREENSHOT_MINES");
        game.Go("go_resting");
        ASSERT_FALSE(base.Empty());
        ASSERT_FALSE(resting.Empty());
        // The two mines lie below the car (and nothing has gone off: the
        // car heard of no hit).
        EXPECT_GT(CountChangedPixels(base, resting, kMinesX0, kMinesY0, kMinesX1, kMinesY1), 40);
        EXPECT_EQ(game.Text("car.txt").find("damage"), std::string::npos) << game.Text("car.txt");

        if (!walker) {
            // Their time run out, they are gone without a blast: the ground
            // is as it was, with no scorch, and the car heard of nothing.
            ASSERT_TRUE(game.WaitForNote("expired", 60)) << game.Text("main.txt");
            const Screen expired = game.Shot();
            SaveShotIfAsked(base, "VEXMOOR_SCREENSHOT_MINES_BASE");
            SaveShotIfAsked(expired, "VEXMOOR_SCREENSHOT_MINES_EXPIRED");
            game.Go("go_expired");
            EXPECT_LT(CountChangedPixels(base, expired, kMinesX0, kMinesY0, kMinesX1, kMinesY1), 10);
            EXPECT_EQ(game.Text("car.txt").find("damage"), std::string::npos) << game.Text("car.txt");
        }
        EXPECT_EQ(game.game.Wait(120), 0) << game.game.Output();
        const std::string steps = game.Text("main.txt");
        ASSERT_TRUE(game.Noted("done")) << steps;
        if (walker) {
            // The walker came over the mines and died there; their blasts,
            // some nine units behind the car, did not reach it.
            EXPECT_TRUE(game.Noted("walker 1")) << steps;
            EXPECT_TRUE(game.Noted("left 0")) << steps;
            EXPECT_NE(game.Text("level.txt").find("enemy_death walker"), std::string::npos)
                << game.Text("level.txt") << game.Text("car.txt") << game.game.Output();
            std::istringstream hits(game.Text("car.txt"));
            for (std::string line; std::getline(hits, line);) {
                float amount = 0;
                if (std::sscanf(line.c_str(), "damage %f", &amount) == 1) {
                    EXPECT_LT(amount, 0.5f) << line;
                }
            }
        }
    }
}

}  // namespace
