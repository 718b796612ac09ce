// The demo played to win: a player made of the test's code sends the
// real program only key and mouse events (W, A, S, D, the fire key, B,
// the mouse's moves) and wins the first mission on Normal, the shipped
// enemies and all; and the steering feels as a person expects, a tap
// turning the car a little and a held key turning it round.
//
// A watcher script beside the game's own only reads: ten times a second it
// writes the car's place and heading, the money (a target destroyed pays
// its reward: a crate 40, a tower 80), where screen points meet the ground, and the enemies' report (the game's own verbose dump of them),
// and it writes down the commands it hears (the checkpoints reached and
// shown, the car's wreck). The level's own script decides the win.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "support/DemoSession.h"
#include "support/GameDir.h"
#include "support/Poll.h"
#include "support/QuietMission.h"
#include "support/Sanitizers.h"

namespace {

using namespace demo;


// The screen fractions whose ground points the watcher writes: four in the
// lower part of the screen, where the view meets the ground.
constexpr std::array<std::array<double, 2>, 4> kMarks = {{{0.2, 0.55}, {0.8, 0.55}, {0.2, 0.95}, {0.8, 0.95}}};

const char* const kWatcher = R"lua(local running = true
local marks = {{0.2, 0.55}, {0.8, 0.55}, {0.2, 0.95}, {0.8, 0.95}}
local err = io.stderr
local t, since, frames = 0, 0, 0
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    err:write("@cmd ", command, " ", table.concat({GetCurrentParams(globalObject)}, ","), "\n")
    running = command ~= "release_all"
  end
  local dt = GetDeltaTime()
  t, since, frames = t + dt, since + dt, frames + 1
  local x, y = GetPlayerPosition()
  if x and since >= 0.1 then
    since = 0
    local line = {string.format("@bot %.2f %d %.3f %.3f %.4f %d", t, frames, x, y, GetPlayerDirection(), GetMoney())}
    for _, m in ipairs(marks) do
      local _, _, gx, gy = CrossInterfaceRay(m[1], m[2])
      line[#line + 1] = string.format("%.3f %.3f", gx - x, gy - y)
    end
    err:write(table.concat(line, " "), "\n")
    DumpAIInfo()
    err:write("@end\n")
  end
  if running then Update() end
end
)lua";

struct Point {
    double x = 0, y = 0;
};

double Dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double Wrap(double a)
{
    while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
    while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
    return a;
}

struct Enemy {
    std::string kind;
    Point at;
    bool alive = false;
};

// One report of the watcher's.
struct World {
    double t = -1;
    long frames = 0;  // frames since the watcher started
    Point car;
    double heading = 0;
    long money = 0;
    std::array<Point, 4> marks{};
    std::vector<Enemy> enemies;
};

// The game's verbose log, read on from where the last call stopped: the
// newest whole report, and the commands heard.
class Watch {
public:
    explicit Watch(DemoSession& session) : m_session(session) {}

    // True when a new report came.
    bool Read(World& world, std::vector<std::string>& commands)
    {
        const std::string out = m_session.Output();
        bool fresh = false;
        std::size_t at = m_done;
        for (;;) {
            const std::size_t end = out.find('\n', at);
            if (end == std::string::npos) break;
            const std::string line = out.substr(at, end - at);
            at = end + 1;
            if (line.rfind("@cmd ", 0) == 0) {
                commands.push_back(line.substr(5));
            } else if (line.rfind("@bot ", 0) == 0) {
                m_next = World{};
                std::istringstream words(line.substr(5));
                words >> m_next.t >> m_next.frames >> m_next.car.x >> m_next.car.y >> m_next.heading >> m_next.money;
                for (Point& p : m_next.marks) words >> p.x >> p.y;
                m_inReport = true;
            } else if (m_inReport && line.rfind("AI_Entity ", 0) == 0) {
                char kind[64] = {}, state[32] = {};
                float health = 0, max = 0, x = 0, y = 0, z = 0;
                if (std::sscanf(line.c_str(), "AI_Entity %63[^:]: state \"%31[^\"]\", health %f of %f, at %f, %f, %f",
                                kind, state, &health, &max, &x, &y, &z) == 7) {
                    Enemy e;
                    e.kind = kind;
                    e.at = {x, y};
                    e.alive = health > 0 && line.find(", dead") == std::string::npos &&
                              std::string(state) != "death";
                    m_next.enemies.push_back(e);
                }
            } else if (m_inReport && line == "@end") {
                m_inReport = false;
                world = m_next;
                fresh = true;
            }
        }
        m_done = at;
        return fresh;
    }

private:
    DemoSession& m_session;
    std::size_t m_done = 0;
    bool m_inReport = false;
    World m_next;
};

// The view's map from the ground (about the car) to the screen's pixels:
// the homography through the four marks.
class View {
public:
    bool Fit(const std::array<Point, 4>& ground, int width, int height)
    {
        // h0..h7 with h8 = 1: u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1).
        double a[8][9] = {};
        for (int i = 0; i < 4; ++i) {
            const double x = ground[i].x, y = ground[i].y;
            const double u = kMarks[i][0] * width, v = kMarks[i][1] * height;
            double* r = a[2 * i];
            r[0] = x, r[1] = y, r[2] = 1, r[6] = -u * x, r[7] = -u * y, r[8] = u;
            r = a[2 * i + 1];
            r[3] = x, r[4] = y, r[5] = 1, r[6] = -v * x, r[7] = -v * y, r[8] = v;
        }
        for (int c = 0; c < 8; ++c) {
            int pivot = c;
            for (int r = c + 1; r < 8; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
            if (std::fabs(a[pivot][c]) < 1e-9) return false;
            for (int k = 0; k < 9; ++k) std::swap(a[c][k], a[pivot][k]);
            for (int r = 0; r < 8; ++r) {
                if (r == c) continue;
                const double f = a[r][c] / a[c][c];
                for (int k = 0; k < 9; ++k) a[r][k] -= f * a[c][k];
            }
        }
        for (int i = 0; i < 8; ++i) m_h[i] = a[i][8] / a[i][i];
        m_fitted = true;
        return true;
    }
    bool Fitted() const { return m_fitted; }
    // The pixel of a ground point (x, y) about the car.
    Point ToScreen(Point d) const
    {
        const double w = m_h[6] * d.x + m_h[7] * d.y + 1;
        return {(m_h[0] * d.x + m_h[1] * d.y + m_h[2]) / w, (m_h[3] * d.x + m_h[4] * d.y + m_h[5]) / w};
    }

private:
    double m_h[8] = {};
    bool m_fitted = false;
};

// The keys and the mouse as the player works them: each change sent as
// one xdotool call, the cursor followed by its relative moves.
class Hands {
public:
    explicit Hands(DemoSession& session) : m_session(session) {}

    void Set(const std::string& key, bool down)
    {
        bool& held = m_held[key];
        if (held == down) return;
        held = down;
        m_pending.push_back(down ? "keydown" : "keyup");
        m_pending.push_back(key);
    }
    void Tap(const std::string& key)
    {
        m_pending.push_back("key");
        m_pending.push_back(key);
    }
    // Pushes the cursor into the top left corner: it stands at (0, 0).
    void HomeCursor()
    {
        m_session.X().Xdotool({"mousemove_relative", "--", "-2000", "-2000"});
        usleep(150000);
        m_cursor = {0, 0};
    }
    void AimAt(Point pixel)
    {
        const int x = static_cast<int>(std::lround(std::clamp(pixel.x, 4.0, 635.0)));
        const int y = static_cast<int>(std::lround(std::clamp(pixel.y, 4.0, 475.0)));
        const int dx = x - static_cast<int>(m_cursor.x), dy = y - static_cast<int>(m_cursor.y);
        if (dx == 0 && dy == 0) return;
        m_pending.insert(m_pending.end(), {"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
        m_cursor = {static_cast<double>(x), static_cast<double>(y)};
    }
    void Send()
    {
        if (m_pending.empty()) return;
        m_session.X().Xdotool(m_pending);
        m_pending.clear();
    }
    void ReleaseAll()
    {
        for (auto& [key, held] : m_held)
            if (held) m_pending.insert(m_pending.end(), {"keyup", key});
        m_held.clear();
        Send();
    }

private:
    DemoSession& m_session;
    std::map<std::string, bool> m_held;
    std::vector<std::string> m_pending;
    Point m_cursor;
};

// The first level as the player learns it: the checkpoints, the targets of
// each stage in the order the watcher lists them, and the road's turns.
struct Stage {
    Point checkpoint;
    std::vector<Point> via;  // the road's turns on the way in
};
const Stage kStages[3] = {
    {{0, -70}, {{0, -30}, {0, -48}}},
    {{-70, -40}, {{-22, -61}, {-45, -51}}},
    {{-55, 70}, {{-68, -22}, {-62, 20}}},
};
const Point kTargets[9] = {{25, -75},  {-20, -82}, {-18, -58}, {-85, -20}, {-88, -60},
                           {-50, -30}, {-80, 85},  {-35, 80},  {-60, 45}};
// What each target pays when destroyed: the towers 80, the crates 40.
const double kTargetRewards[9] = {80, 40, 40, 40, 80, 40, 80, 40, 40};

// What a kill pays, by the enemy table.
double KillReward(const std::string& kind)
{
    if (kind == "walker") return 50;
    if (kind == "walker_2") return 90;
    if (kind == "walker3") return 150;
    if (kind == "scav") return 80;
    if (kind == "tankjr") return 200;
    return 0;
}

// Where to fire at each target from: in the open, its cage not in the way.
const Point kSpots[9] = {{14, -62},  {-18, -68}, {-12, -50}, {-88, -30}, {-76, -58},
                         {-45, -42}, {-72, 72},  {-40, 68},  {-62, 36}};

enum class Outcome { Won, Wrecked, OutOfTime, Stuck };

const char* Name(Outcome o)
{
    switch (o) {
    case Outcome::Won: return "won";
    case Outcome::Wrecked: return "wrecked";
    case Outcome::OutOfTime: return "out of time";
    default: return "stuck";
    }
}

class WinTest : public ::testing::Test {
protected:
    void Prepare(DemoSession& session, bool quiet)
    {
        session.AddLevelScript("watcher", kWatcher);
        if (quiet)
            session.Folder().Write("Data/Levels/moon1.mis",
                                   QuietMission(ReadWholeFile(kGameDir + "/Data/Levels/moon1.mis")));
    }

    // Through a new game and the shop into the first mission; true once the
    // watcher reports the car.
    bool Enter(DemoSession& session, Watch& watch, World& world, std::vector<std::string>& commands)
    {
        if (!session.Start({"VEXMOOR_LOG=verbose"})) return false;
        if (!session.PlayNewGame()) return false;
        return PollUntil([&] { return watch.Read(world, commands); }, 120);
    }
};

// The bot: follows the road to each checkpoint; at a caged one it drives
// round to each standing target and shoots it; it shoots the nearest
// enemy on the screen within reach first, and sets off the smart bomb
// when a crowd closes in; at a reached checkpoint it waits out the wave.
Outcome PlayFirstMission(DemoSession& session, Watch& watch, World world, std::vector<std::string>& commands,
                         std::string& diary, double& pace)
{
    Hands hands(session);
    // The frames a second of game time the game kept over the try.
    const double startT = world.t;
    const long startFrames = world.frames;
    View view;
    hands.HomeCursor();
    int reached = 0;          // checkpoints reached
    bool waiting = false;     // reached one, the next not shown yet
    std::size_t seen = 0;     // commands read
    std::size_t via = 0;      // the road's turn steered for in this stage
    double stillSince = -1, backUntil = -1, lastBomb = -100;
    int bombs = 3;
    Point last = world.car;
    double lastT = world.t, lastHeading = world.heading;
    // The targets known destroyed, seconds fired at each, and money come in
    // that no kill explains.
    std::array<bool, 9> down{};
    std::array<double, 9> firedAt{};
    std::array<bool, 9> missed{};
    double lastMoney = static_cast<double>(world.money), unexplained = 0, blockedSince = -1;
    // Seconds fired at enemies since the last kill; past 8 the enemies
    // (out of the gun's reach behind rock, say) are let be for a while.
    double foeFire = 0, foesIgnoredUntil = -1;
    char note[256];
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    double lastDiary = -10;
    // The autosave as the shop wrote it on the way in: a won mission
    // rewrites it with the next mission open.
    const std::string save = "Data/Saves/save13.sav";
    const std::string saved = session.Folder().Exists(save) ? session.Folder().Read(save) : "";
    const auto won = [&] { return session.Folder().Exists(save) && session.Folder().Read(save) != saved; };
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (std::chrono::duration<double>(now - start).count() > 600) {
            hands.ReleaseAll();
            return Outcome::Stuck;
        }
        if (!watch.Read(world, commands)) {
            usleep(30000);
            // No car to report: the mission is over, won (back in the shop,
            // the autosave rewritten) or lost (the score table).
            if (std::chrono::duration<double>(now - lastReport).count() > 10) {
                hands.ReleaseAll();
                return PollUntil(won, 20) ? Outcome::Won : Outcome::OutOfTime;
            }
            continue;
        }
        lastReport = now;
        if (world.t > startT + 1) pace = static_cast<double>(world.frames - startFrames) / (world.t - startT);
        for (; seen < commands.size(); ++seen) {
            const std::string& c = commands[seen];
            if (c.rfind("check_point ", 0) == 0) {
                reached = std::max(reached, std::atoi(c.c_str() + 12));
                waiting = true;
                via = 0;
            } else if (c.rfind("enemy_death ", 0) == 0) {
                foeFire = 0;
                unexplained -= KillReward(c.substr(12, c.find(',') - 12));
            } else if (c.rfind("say_show", 0) == 0) {
                waiting = false;
            } else if (c.rfind("player_dead", 0) == 0) {
                hands.ReleaseAll();
                return Outcome::Wrecked;
            }
        }
        // The view as it stands now (the camera turns to its side once the
        // car's script has started).
        view.Fit(world.marks, 640, 480);
        // At the last checkpoint the last wave is still to be beaten.
        const int s = std::min(waiting ? reached - 1 : reached, 2);
        const Stage& stage = kStages[s];
        // A target's reward: the one fired at when its reward matches, else
        // the nearest standing one of the stage that pays it.
        unexplained += static_cast<double>(world.money) - lastMoney;
        lastMoney = static_cast<double>(world.money);
        const Point car = world.car;
        const double step = std::max(world.t - lastT, 0.05);
        const double speed = Dist(car, last) / step;
        // How fast the car turns: the steering looks ahead by it.
        const double spin = Wrap(world.heading - lastHeading) / step;
        last = car;
        lastT = world.t;
        lastHeading = world.heading;

        // What to shoot: the nearest live enemy on the screen within 32
        // units, else the nearest standing target of the stage within 30.
        const auto onScreen = [&](Point p) {
            const Point px = view.ToScreen({p.x - car.x, p.y - car.y});
            return px.x > 2 && px.x < 638 && px.y > 2 && px.y < 478;
        };
        const Enemy* foe = nullptr;
        const Enemy* hunted = nullptr;
        int near = 0, closing = 0;
        for (const Enemy& e : world.enemies) {
            if (!e.alive) continue;
            const double d = Dist(e.at, car);
            if (d < 15) ++near;
            if (d < 25) ++closing;
            if (d < 40 && onScreen(e.at) && (!foe || d < Dist(foe->at, car))) foe = &e;
            if (!hunted || d < Dist(hunted->at, car)) hunted = &e;
        }
        const auto nearestStanding = [&](double reward) {
            int best = -1;
            if (!waiting)
                for (int i = 3 * s; i < 3 * s + 3; ++i)
                    if (!down[static_cast<std::size_t>(i)] && (reward == 0 || kTargetRewards[i] == reward) &&
                        (best < 0 || Dist(kTargets[i], car) < Dist(kTargets[best], car)))
                        best = i;
            return best;
        };
        for (double reward : {80.0, 40.0}) {
            while (unexplained >= reward - 0.5) {
                const int paid = nearestStanding(reward);
                if (paid < 0) break;
                down[static_cast<std::size_t>(paid)] = true;
                unexplained -= reward;
            }
        }
        int target = nearestStanding(0);
        Point aim{};
        bool fire = false;
        if (world.t < foesIgnoredUntil && target >= 0) foe = nullptr;
        if (foe) {
            aim = foe->at;
            fire = true;
            foeFire += step;
            if (foeFire > 8) {
                foeFire = 0;
                foesIgnoredUntil = world.t + 6;
            }
        } else if (target >= 0 && Dist(kTargets[target], car) < 30) {
            aim = kTargets[target];
            fire = true;
            // One that will not fall (a shot that never lands): let it be.
            firedAt[static_cast<std::size_t>(target)] += 0.1;
            if (firedAt[static_cast<std::size_t>(target)] > 30) down[static_cast<std::size_t>(target)] = true;
        } else {
            aim = {car.x + 12 * std::cos(world.heading), car.y + 12 * std::sin(world.heading)};
        }
        // An enemy's or a target's middle stands a little above its foot
        // on the screen.
        Point pixel = view.ToScreen({aim.x - car.x, aim.y - car.y});
        if (fire) pixel.y -= 6;
        hands.AimAt(pixel);
        hands.Set("Control_L", fire);
        // The smart bomb: when two close in, or when a wave at the
        // checkpoint has held out under fire for a while.
        if (bombs > 0 && world.t - lastBomb > 6 && (near >= 2 || (waiting && closing >= 2 && foeFire > 4))) {
            hands.Tap("b");
            --bombs;
            lastBomb = world.t;
        }

        // Where to drive: the road's turns, then the firing spot of the
        // nearest standing target, then the checkpoint; after reaching it,
        // stay by it.
        Point goal = stage.checkpoint;
        bool arrive = false;
        if (!waiting && via < stage.via.size()) {
            goal = stage.via[via];
            if (Dist(car, goal) < 7) ++via;
        } else if (waiting) {
            // The wave still alive: after the nearest of it.
            if (hunted && Dist(hunted->at, car) > 14 && Dist(hunted->at, stage.checkpoint) < 50) goal = hunted->at;
            arrive = true;
        } else if (target >= 0) {
            goal = kSpots[target];
            // Missed from its spot once already: from close by instead.
            if (missed[static_cast<std::size_t>(target)]) {
                const Point t = kTargets[target];
                const double away = std::max(Dist(car, t), 1.0);
                goal = {t.x + (car.x - t.x) / away * 6, t.y + (car.y - t.y) / away * 6};
            }
            arrive = true;
        }
        const double dist = Dist(car, goal);
        // Round the cage while it stands between the car and the goal.
        if (target >= 0 && !waiting) {
            const Point c = stage.checkpoint;
            const double ux = (goal.x - car.x) / dist, uy = (goal.y - car.y) / dist;
            const double along = (c.x - car.x) * ux + (c.y - car.y) * uy;
            double px = car.x + ux * along - c.x, py = car.y + uy * along - c.y;
            double off = std::hypot(px, py);
            if (along > 0 && along < dist && off < 13) {
                if (off < 0.5) px = -uy, py = ux, off = 1;
                goal = {c.x + px / off * 17, c.y + py / off * 17};
            }
        }
        // Held at the cage with every target thought down: one was not.
        if (!waiting && target < 0 && dist < 12) {
            if (blockedSince < 0) blockedSince = world.t;
            if (world.t - blockedSince > 6) {
                const auto first = static_cast<std::size_t>(3 * s);
                for (std::size_t i = first; i < first + 3; ++i) {
                    if (firedAt[i] > 30) missed[i] = true;
                    down[i] = false;
                    firedAt[i] = 0;
                }
                blockedSince = -1;
            }
        } else {
            blockedSince = -1;
        }
        const double turn = Wrap(std::atan2(goal.y - car.y, goal.x - car.x) - world.heading);
        bool forward = true, backward = false;
        if (arrive && dist < 4) forward = false;
        // A steady pace, slower near the goal: W let go above it.
        if (speed > (dist > 25 ? 10.0 : 6.0)) forward = false;
        // Stuck against something: back off a second, steering the other way.
        if (forward && speed < 0.8 && std::fabs(turn) < 0.5) {
            if (stillSince < 0) stillSince = world.t;
        } else {
            stillSince = -1;
        }
        if (stillSince >= 0 && world.t - stillSince > 1.5) {
            backUntil = world.t + 1.2;
            stillSince = -1;
        }
        bool left = false, right = false;
        if (world.t < backUntil) {
            forward = false;
            backward = true;
            left = turn < 0;
            right = turn > 0;
        } else if (!(arrive && dist < 4)) {
            // The turn still to come once the car's spin has run its course.
            const double ahead = turn - 0.35 * spin;
            right = ahead > 0.08;
            left = ahead < -0.08;
            // Far off the heading and near: turn about slowly first.
            if (std::fabs(turn) > 1.2 && dist < 12 && speed > 3) forward = false;
        }
        hands.Set("w", forward);
        hands.Set("s", backward);
        hands.Set("a", left);
        hands.Set("d", right);
        hands.Send();
        if (world.t - lastDiary >= 2) {
            lastDiary = world.t;
            // Window dumps to look at, every other diary line.
            const char* dir = std::getenv("VEXMOOR_WIN_SHOTS");
            if (dir && *dir && static_cast<int>(world.t / 2) % 2 == 0)
                SaveShot(session.Shot(), std::string(dir) + "/t" + std::to_string(static_cast<int>(world.t)) + ".png");
            std::snprintf(note, sizeof note, "t %.1f car %.1f %.1f h %.2f stage %d%s via %zu goal %.1f %.1f foes %zu fire %d\n",
                          world.t, car.x, car.y, world.heading, s + 1, waiting ? " waiting" : "", via, goal.x,
                          goal.y, world.enemies.size(), fire ? 1 : 0);
            diary += note;
        }
    }
}

// Tries one after another, each a new game (which seeds its draws from
// the clock), until most of five are won or lost: three won in a row end
// it soonest. The bot plays in real time, as a person does, and needs the
// game to keep its pace: the test runs alone (the test command's other
// work meanwhile runs at the lowest priority), and each try's report says
// how many frames a second the game kept.
TEST_F(WinTest, ABotOfKeysAndMouseWinsTheFirstMissionOnNormal)
{
    if (kUnderSanitizers) GTEST_SKIP() << "relative mouse motion under the sanitizers";
    const int tries = std::getenv("VEXMOOR_WIN_TRIES") ? std::atoi(std::getenv("VEXMOOR_WIN_TRIES")) : 5;
    const int needed = tries / 2 + 1;
    int won = 0, lost = 0;
    std::string report;
    for (int i = 0; i < tries && won < needed && lost < needed; ++i) {
        DemoSession session{{"Scripts", "Meshes"}};
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        Prepare(session, false);
        Watch watch(session);
        World world;
        std::vector<std::string> commands;
        ASSERT_TRUE(Enter(session, watch, world, commands)) << session.Output().substr(0, 4000);
        std::string diary;
        double pace = 0;
        const Outcome o = PlayFirstMission(session, watch, world, commands, diary, pace);
        (o == Outcome::Won ? won : lost) += 1;
        char line[128];
        std::snprintf(line, sizeof line, "try %d: %s, at %.0f frames a second\n", i + 1, Name(o), pace);
        report += line + diary;
        SaveShotIfAsked(session.Shot(), "VEXMOOR_SCREENSHOT");
        if (const char* path = std::getenv("VEXMOOR_WIN_OUTPUT"))
            if (FILE* f = std::fopen((path + std::to_string(i + 1)).c_str(), "w")) {
                std::fputs(session.Output().c_str(), f);
                std::fclose(f);
            }
    }
    std::fprintf(stderr, "%s", report.c_str());
    EXPECT_GE(won, needed) << report;
}

}  // namespace

namespace {

// The heading, unwrapped, from report to report.
struct Turning {
    double total = 0, last = 0;
    bool started = false;
    void Add(double heading)
    {
        if (started) total += Wrap(heading - last);
        last = heading;
        started = true;
    }
};

TEST_F(WinTest, ATapOfASteeringKeyTurnsTheCarALittleAndAHeldOneTurnsItRound)
{
    if (kUnderSanitizers) GTEST_SKIP() << "the slowed program's frames stretch a tap";
    DemoSession session{{"Scripts", "Meshes", "Levels"}};
    if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
    Prepare(session, true);
    Watch watch(session);
    World world;
    std::vector<std::string> commands;
    ASSERT_TRUE(Enter(session, watch, world, commands)) << session.Output().substr(0, 4000);
    // Game seconds of reports, the heading followed.
    Turning turning;
    const auto run = [&](double seconds) {
        const double until = world.t + seconds;
        return PollUntil([&] {
            while (watch.Read(world, commands)) turning.Add(world.heading);
            return world.t >= until;
        }, 60, 20);
    };
    // Up to top speed down the first road.
    session.Hold("w");
    ASSERT_TRUE(run(1.5));
    const double before = turning.total;
    session.Hold("a");
    usleep(100000);
    session.Release("a");
    ASSERT_TRUE(run(1.5));
    const double tap = std::fabs(turning.total - before) * 180 / std::numbers::pi;
    // Held: the car turns round within a few seconds.
    const double from = turning.total, start = world.t;
    session.Hold("a");
    ASSERT_TRUE(PollUntil([&] {
        while (watch.Read(world, commands)) turning.Add(world.heading);
        return std::fabs(turning.total - from) >= 2 * std::numbers::pi || world.t > start + 8;
    }, 60, 20));
    const double round = world.t - start;
    session.Release("a");
    session.Release("w");
    std::fprintf(stderr, "a tap turned %.1f degrees; held, a full turn took %.2f s\n", tap, round);
    EXPECT_GT(tap, 0.5);
    EXPECT_LT(tap, 20);
    EXPECT_LT(round, 5.0);
}

}  // namespace
