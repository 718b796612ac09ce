// The level in play on the demo content: its construction, its start and
// stop in the kernel, the per-frame update with its checkpoints and stages,
// and the minimap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPObjUpdater.h"
#include "core/CPRandom.h"
#include "core/CPSettings.h"
#include "game/CPCar.h"
#include "game/CPBonus.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPMiniMap.h"
#include "game/CPPhysics.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/MathConstants.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsTypes.h"
#include "scene/CPAnimatedObject.h"
#include "scene/CPModelLoader.h"
#include "scene/CPRenderObject.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/LevelScene.h"
#include "support/PhysicsScene.h"
#include "support/ScratchDir.h"
#include "RecordingLevelAI.h"

namespace {

namespace fs = std::filesystem;
using plat::kPi;

// A script that only collects what is posted to it.
CPPtr<CPLuaScript> Listener(const std::string& name)
{
    CPPtr<CPLuaScript> script = new CPLuaScript();
    script->LoadSource(name, "while true do Update() end");
    script->Start();
    return script;
}

std::vector<ScriptCommand> Drain(CPLuaScript& script)
{
    std::vector<ScriptCommand> out;
    while (script.SetNextCommand()) out.push_back(*script.GetCurrentCommand());
    return out;
}

class LevelPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shipped models, textures and effects; the demo level beside
        // levels of the test's own.
        const std::string game = std::string(VEXMOOR_GAME_DIR) + "/Data";
        dir.LinkFolder(game, "Data", {"Levels"});

        screenWidth = 640;
        screenHeight = 480;
        kernel = new CPKernel();
        scripts = new CPScriptManager();
        for (const char* name : {"levelscript", "gamemenu", "mainscript", "jeep"}) listeners.push_back(Listener(name));
        scripts->AddScript(listeners[0], {"level"});
        scripts->AddScript(listeners[1], {});
        scripts->AddScript(listeners[2], {"main"});
        scripts->AddScript(listeners[3], {});
        data = new CPGameData();
        data->Load();
        data->texts["df"] = "Destroy the targets";
        data->texts["ffd"] = "Force field down";
        physics = new CPPhysics();
        g_frameTime = 0.02f;
    }

    void TearDown() override
    {
        delete GetLevel();
        physics = nullptr;
        listeners.clear();
        CPManagedObject::CollectGarbage();
        delete kernel;
        delete scripts;
        delete data;
        CPManagedObject::CollectGarbage();
        g_frameTime = 0;
        g_listenerTimer = 0;
    }

    CPLevel* Load(const std::string& name)
    {
        CPLevel* level = new CPLevel();
        EXPECT_TRUE(level->Load(name)) << name;
        return level;
    }

    // A level of the test's with one group of each kind about three
    // checkpoints on a line: the start at (0, 60) facing -y, the
    // checkpoints at y 20, -20 and -60, a house at (40, 0).
    CPLevel* LoadGroupsLevel()
    {
        LevelFile file;
        file.halfWidth = file.halfHeight = 100;
        for (const LevelRecord& r :
             {Record("player", 0, 60), Record("chk1_flag", 0, 20), Record("chk2_flag", 0, -20),
              Record("chk3_flag", 0, -60), Record("house", 40, 0), Record("cfw_1_wall", 30, 20),
              Record("fw2_1_gate", 0, 0), Record("csfw_1_crate", -30, 0), Record("sfw2_1_crate", -35, 5),
              Record("fw_1_crate", 60, -20), Record("sfw_1_tower", 70, -70)})
            file.records.push_back(r);
        WriteLevel(dir, "groups", file);
        return Load("groups");
    }

    // Puts the player at a point, as the physics would have.
    static void Place(CPLevel& level, float x, float y)
    {
        level.player->SetPosition({x, y, 2.5f});
        level.player->UpdateTransform();
    }

    std::vector<ScriptCommand> Sent(int listener) { return Drain(*listeners[static_cast<std::size_t>(listener)]); }

    ScratchDir dir;
    CPKernel* kernel = nullptr;
    CPScriptManager* scripts = nullptr;
    CPGameData* data = nullptr;
    CPPtr<CPPhysics> physics;
    std::vector<CPPtr<CPLuaScript>> listeners;
};

TEST_F(LevelPlayTest, DemoLevelIsBuiltWithFogTilesWorldAndADrivablePlayer)
{
    CPLevel* level = Load("level1");
    ASSERT_TRUE(level->treeRoot);

    // 300 × 300: 26 fog pieces along each edge pair, 4 corners, 900 tiles.
    int fog = 0, corners = 0, tiles = 0;
    float tileMin = 1e9f, tileMax = -1e9f;
    for (const CPPtr<CPGameObject>& object : level->treeRoot->GetObjects()) {
        const Vector3& p = object->GetPosition();
        if (object->GetName() == "fog") {
            ++fog;
            EXPECT_TRUE(std::fabs(std::fabs(p.y) - 145) < 1e-3f || std::fabs(std::fabs(p.x) - 145) < 1e-3f);
            EXPECT_LE(std::fabs(p.x), 145.001f);
            EXPECT_FLOAT_EQ(p.z, 0.2f);
        } else if (object->GetName() == "fogu") {
            ++corners;
            EXPECT_FLOAT_EQ(std::fabs(p.x), 145);
            EXPECT_FLOAT_EQ(std::fabs(p.y), 145);
        } else if (object->GetName() == "land") {
            ++tiles;
            const float x = object->GetWorldMatrix().m[3][0];
            tileMin = std::min(tileMin, x);
            tileMax = std::max(tileMax, x);
            // The colour map spans the field once, v against y.
            auto* part = dynamic_cast<CPRenderObject*>(object->GetDrawable());
            ASSERT_TRUE(part);
            for (const CPVertex& v : part->GetLocalVertices()) {
                const float wx = v.position.x + object->GetWorldMatrix().m[3][0];
                const float wy = v.position.y + object->GetWorldMatrix().m[3][1];
                EXPECT_NEAR(v.tu, (wx + 150) / 300, 1e-5f);
                EXPECT_NEAR(v.tv, 1 - (wy + 150) / 300, 1e-5f);
            }
        }
    }
    EXPECT_EQ(fog, 104);
    EXPECT_EQ(corners, 4);
    EXPECT_EQ(tiles, 900);
    EXPECT_FLOAT_EQ(tileMin, -145);
    EXPECT_FLOAT_EQ(tileMax, 145);
    EXPECT_EQ(level->gridColumns, 30);

    // The player stands at its start facing -y, in the world, with its car.
    ASSERT_TRUE(level->player);
    EXPECT_FLOAT_EQ(level->player->GetPosition().y, 60);
    EXPECT_FLOAT_EQ(level->player->GetPosition().z, 2.5f);
    EXPECT_NEAR(level->playerHeading, -kPi / 2, 1e-4f);
    ASSERT_TRUE(physics->GetSimulator());
    ASSERT_TRUE(level->player->GetCar());
    CPPtr<CPPhysicData> body = level->player->GetPhysicData();
    ASSERT_TRUE(body && body->rigidBody);
    EXPECT_EQ(body->rigidBody->GetCollisionId(), 2);
    EXPECT_TRUE(physics->GetMovingObjects().count(level->player.Get()));
    EXPECT_TRUE(level->levelObject);
    EXPECT_TRUE(level->minimap);
    EXPECT_TRUE(level->IsPlayable());
}

TEST_F(LevelPlayTest, TheFogAroundTheFieldFencesItInAllRound)
{
    // Fields whose edges the edge pieces meet the corners' stretches on,
    // over them, short of them by a fraction, and with corner pieces only.
    const struct {
        const char* name;
        float halfWidth, halfHeight;
    } cases[] = {{"fenced1", 100, 100}, {"fenced2", 102.5f, 72.5f}, {"fenced3", 100.5f, 100.5f},
                 {"fenced4", 15, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelFile file;
        file.halfWidth = c.halfWidth;
        file.halfHeight = c.halfHeight;
        file.records.push_back(Record("player", 0, 0));
        WriteLevel(dir, c.name, file);
        CPLevel* level = Load(c.name);
        ASSERT_TRUE(level->treeRoot);
        // Every half unit along each edge (but in the corners, which the
        // fences along the other edges fill), a ray from five units inside
        // out over the edge, at the height of a car and of a walker's head:
        // it meets a fence two units short of the edge (the car keeps the
        // haze's last two units) and nothing before.
        const float W = c.halfWidth, H = c.halfHeight;
        int rays = 0;
        for (const float z : {0.5f, 3.0f})
            for (int side = 0; side < 4; ++side) {
                const bool alongX = side < 2;
                const float half = alongX ? W : H;
                const float edge = alongX ? H : W;
                const float sign = side % 2 ? -1.0f : 1.0f;
                for (float s = -half + 2.25f; s < half - 2; s += 0.5f) {
                    RayQuery q;
                    q.origin = alongX ? Vector3{s, sign * (edge - 5), z} : Vector3{sign * (edge - 5), s, z};
                    q.direction = alongX ? Vector3{0, sign, 0} : Vector3{sign, 0, 0};
                    q.length = 10;
                    ++rays;
                    ASSERT_TRUE(level->CrossRay(q)) << side << " at " << s << " height " << z;
                    EXPECT_NEAR(q.length, 3, 0.01f) << side << " at " << s;
                    ASSERT_TRUE(q.hitObject);
                    EXPECT_TRUE(q.hitObject->GetName() == "fog" || q.hitObject->GetName() == "fogu");
                }
            }
        EXPECT_GT(rays, 400);
        delete level;
    }
}

TEST_F(LevelPlayTest, TheFencesStopWhatIsThrownAtThemOnTheirSide)
{
    // A 100 x 100 field: every fence is awake with the player in the middle.
    LevelFile file;
    file.halfWidth = file.halfHeight = 50;
    file.records.push_back(Record("player", 0, 0));
    WriteLevel(dir, "fenced", file);
    CPLevel* level = Load("fenced");
    ASSERT_TRUE(level->Start());
    level->Update();
    // Loose bodies (an enemy's body meets the fences as these do) hurled at
    // 40 a second at an edge and into a corner, low and at a car's height.
    const struct {
        Vector3 from, velocity;
    } cases[] = {{{40, 0, 1}, {40, 0, 0}},
                 {{0, -40, 2}, {0, -40, 0}},
                 {{-38, 38, 1}, {-28, 28, 0}},
                 {{30, 30, 1}, {28, 28, 5}}};
    std::vector<CPPtr<CPGameObject>> thrown;
    for (const auto& c : cases) {
        CPPtr<CPGameObject> box = BuildTestBox("thrown", 1.5f, 1.5f, 1.5f, 1, c.from);
        CPPtr<CPPhysicData> data = box->GetPhysicData();
        data->CreateBody();
        physics->AddObject(box);
        ASSERT_TRUE(data->rigidBody);
        data->rigidBody->SetVelocity(plat::Vec3(c.velocity));
        thrown.push_back(box);
    }
    g_frameTime = 0.02f;
    float farthest = 0;
    for (int frame = 0; frame < 150; ++frame) {
        physics->Update();
        for (const CPPtr<CPGameObject>& box : thrown) {
            const Vector3& p = box->GetPosition();
            farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y)});
        }
    }
    // The fences stand two units inside the edge; a box's half is 0.75.
    EXPECT_LT(farthest, 48);
    EXPECT_GT(farthest, 46);
    for (const CPPtr<CPGameObject>& box : thrown) EXPECT_GT(box->GetPosition().z, 0);
}

TEST_F(LevelPlayTest, HeadingsOfTheStartAndOfAVerticalForward)
{
    EXPECT_NEAR(CPLevel::HeadingOf({1, 0, 0}, 7), 0, 1e-6f);
    EXPECT_NEAR(CPLevel::HeadingOf({0, -1, 0}, 7), -kPi / 2, 1e-6f);
    EXPECT_NEAR(CPLevel::HeadingOf({-3, 0, 1}, 7), kPi, 1e-6f);
    // Straight up: no heading, the last one stays.
    EXPECT_EQ(CPLevel::HeadingOf({0, 0, 1}, 0.25f), 0.25f);
}

TEST_F(LevelPlayTest, Level9KeepsTheTilesOwnDetailCoordinates)
{
    LevelFile file;
    file.halfWidth = file.halfHeight = 20;
    file.records.push_back(Record("player", 0, 0));
    WriteLevel(dir, "level9", file);
    CPLevel* level = Load("level9");
    CPPtr<CPGameObject> land;
    CPModelLoader().LoadModel(land, "land.rdf", 20);
    ASSERT_TRUE(land);
    auto* original = dynamic_cast<CPRenderObject*>(land->GetDrawable());
    ASSERT_TRUE(original);
    int tiles = 0;
    for (const CPPtr<CPGameObject>& object : level->treeRoot->GetObjects()) {
        if (object->GetName() != "land") continue;
        ++tiles;
        auto* part = dynamic_cast<CPRenderObject*>(object->GetDrawable());
        ASSERT_EQ(part->GetLocalVertices().size(), original->GetLocalVertices().size());
        for (std::size_t i = 0; i < part->GetLocalVertices().size(); ++i) {
            EXPECT_EQ(part->GetLocalVertices()[i].tu2, original->GetLocalVertices()[i].tu);
            EXPECT_EQ(part->GetLocalVertices()[i].tv2, original->GetLocalVertices()[i].tv);
        }
    }
    EXPECT_EQ(tiles, 16);
    // Under 40 units a side: no edge fog, only the corners.
    int fog = 0;
    for (const CPPtr<CPGameObject>& object : level->treeRoot->GetObjects()) fog += object->GetName() == "fog";
    EXPECT_EQ(fog, 0);
}

// The animated drawable of the first tree object of that name.
CPAnimatedObject* Animated(CPLevel& level, const std::string& name)
{
    for (const CPPtr<CPGameObject>& object : level.treeRoot->GetObjects())
        if (object->GetName() == name) return dynamic_cast<CPAnimatedObject*>(object->GetDrawable());
    return nullptr;
}

TEST_F(LevelPlayTest, AnimatedSceneryPlaysIdleAtItsOwnPaceDrawnBeforeTheTiles)
{
    // A 20 × 20 field: a flag, then four tiles.
    LevelFile file;
    file.halfWidth = file.halfHeight = 10;
    file.records.push_back(Record("player", 0, 0));
    file.records.push_back(Record("flag", 3, 3));
    WriteLevel(dir, "flags", file);
    PSRand(77);
    float r[4];
    for (float& draw : r) draw = static_cast<float>(PRand()) / 32767.0f;
    PSRand(77);
    g_runningTime = 10;
    CPLevel* level = Load("flags");

    // Speed 0.8 + 0.4 r1, holding its first frame r2 seconds.
    CPAnimatedObject* flag = Animated(*level, "flag");
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->GetCurrentName(), "idle");
    EXPECT_FLOAT_EQ(flag->GetSpeed(), 0.8f + 0.4f * r[0]);
    EXPECT_FLOAT_EQ(flag->GetStartTime(), 10 + r[1]);

    // The first tile's detail quarter takes the next two draws.
    CPPtr<CPGameObject> land;
    CPModelLoader().LoadModel(land, "land.rdf", 20);
    ASSERT_TRUE(land);
    auto* original = dynamic_cast<CPRenderObject*>(land->GetDrawable());
    ASSERT_TRUE(original);
    const float a = r[2] > 0.5f ? 0.5f : 0.0f, b = r[3] > 0.5f ? 0.5f : 0.0f;
    int firstTiles = 0;
    for (const CPPtr<CPGameObject>& object : level->treeRoot->GetObjects()) {
        if (object->GetName() != "land" || object->GetWorldMatrix().m[3][0] != -5 ||
            object->GetWorldMatrix().m[3][1] != -5)
            continue;
        ++firstTiles;
        auto* part = dynamic_cast<CPRenderObject*>(object->GetDrawable());
        ASSERT_EQ(part->GetLocalVertices().size(), original->GetLocalVertices().size());
        for (std::size_t i = 0; i < part->GetLocalVertices().size(); ++i) {
            EXPECT_FLOAT_EQ(part->GetLocalVertices()[i].tu2, original->GetLocalVertices()[i].tu * 0.5f + a);
            EXPECT_FLOAT_EQ(part->GetLocalVertices()[i].tv2, original->GetLocalVertices()[i].tv * 0.5f + b);
        }
    }
    EXPECT_EQ(firstTiles, 1);
    g_runningTime = 0;
}

TEST_F(LevelPlayTest, TheDemoLevelsFlagWaves)
{
    g_runningTime = 100;
    CPLevel* level = Load("level1");
    CPAnimatedObject* flag = Animated(*level, "flag");
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->GetCurrentName(), "idle");
    EXPECT_GE(flag->GetSpeed(), 0.8f);
    EXPECT_LE(flag->GetSpeed(), 1.2f);
    EXPECT_GE(flag->GetStartTime(), 100.0f);
    EXPECT_LE(flag->GetStartTime(), 101.0f);
    // Its cloth moves from frame to frame once its start has come.
    std::vector<std::int32_t> frames;
    for (double t = 101.05; t < 102; t += 0.15) {
        g_runningTime = t;
        flag->Fill(nullptr, nullptr, 0);
        frames.push_back(flag->GetCurrentFrame());
    }
    std::sort(frames.begin(), frames.end());
    EXPECT_GE(std::unique(frames.begin(), frames.end()) - frames.begin(), 4);
    g_runningTime = 0;
}

TEST_F(LevelPlayTest, ALevelLoadedWhileTheTimerIsStoppedStillDrives)
{
    CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
    timer->Start();
    timer->Stop();
    ASSERT_TRUE(timer->IsStopped());
    CPLevel* level = Load("level1");
    ASSERT_TRUE(level->player->GetCar());
    EXPECT_TRUE(level->player->GetPhysicData()->rigidBody);
    EXPECT_TRUE(level->player->GetCar()->IsSetUp());
    delete level;
    timer = nullptr;
}

TEST_F(LevelPlayTest, StartAndStopKeepOneSetOfTasksAndOneWorld)
{
    const std::size_t before = kernel->GetActiveCount();
    CPLevel* level = Load("level1");
    ASSERT_TRUE(level->Start());
    EXPECT_EQ(kernel->GetActiveCount(), before + 3);
    EXPECT_EQ(physics->GetPriority(), 400);
    EXPECT_EQ(level->lightTask->GetPriority(), 30);
    EXPECT_EQ(level->updateTask->GetPriority(), 500);
    EXPECT_TRUE(level->player->IsActive());
    EXPECT_TRUE(level->currentCheckpoint && level->currentCheckpoint->IsVisible());
    EXPECT_EQ(level->minimap->target, level->currentCheckpoint);
    EXPECT_FLOAT_EQ(level->timeLeft, 600);

    // The interface and the car hear of the start; engine1 pulls with 30.
    std::vector<ScriptCommand> menu = Sent(1);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].name, "set_money");
    EXPECT_EQ(menu[1].name, "init_game_interface");
    // The car's script heard of its car first.
    std::vector<ScriptCommand> jeep = Sent(3);
    ASSERT_EQ(jeep.size(), 2u);
    EXPECT_EQ(jeep[0].name, "add_object");
    EXPECT_EQ(jeep[1].name, "set_car_params");
    ASSERT_EQ(jeep[1].params.size(), 3u);
    EXPECT_EQ(jeep[1].params[0], "30.000000");

    // A second start is refused: no second pair of updaters.
    EXPECT_FALSE(level->Start());
    EXPECT_EQ(kernel->GetActiveCount(), before + 3);

    level->Stop();
    EXPECT_TRUE(level->stopped);
    EXPECT_FALSE(level->player->IsActive());
    EXPECT_FALSE(physics->GetSimulator());
    EXPECT_TRUE(level->sleepGrid.empty());
    std::int32_t c = 0, r = 0;
    EXPECT_FALSE(level->CellOf({0, 0, 0}, c, r));
    level->Stop();  // twice: nothing more
    // A stopped level is not started again: it has to be loaded anew.
    EXPECT_FALSE(level->Start());

    // The next level loads in the same frame; the kernel's own stop of the
    // physics task comes after and must leave the new world alone.
    delete level;
    level = Load("level1");
    ASSERT_TRUE(physics->GetSimulator());
    physics->Stop();
    EXPECT_TRUE(physics->GetSimulator());
    ASSERT_TRUE(level->Start());
    EXPECT_TRUE(physics->GetSimulator());
}

// The start drops the time bonus 10 units off the player on both axes,
// pointing along that same position.
TEST_F(LevelPlayTest, TheStartPutsTheTimeBonusBesideThePlayer)
{
    CPPtr<CPWeaponsSystem> weapons = new CPWeaponsSystem();
    ASSERT_EQ(weapons->ReadRecords("time_bonus bonus box;;;;30;time;none\n"), 1u);
    CPLevel* level = Load("level1");
    ASSERT_TRUE(level->Start());
    ASSERT_EQ(weapons->GetLive().size(), 1u);
    auto* bonus = dynamic_cast<CPBonus*>(weapons->GetLive().front().Get());
    ASSERT_NE(bonus, nullptr);
    EXPECT_TRUE(bonus->active);
    const Vector3& p = level->player->GetPosition();
    const Vector3 expected{p.x + 10, p.y + 10, p.z};
    for (const Vector3& v : {bonus->GetPosition(), bonus->direction}) {
        EXPECT_FLOAT_EQ(v.x, expected.x);
        EXPECT_FLOAT_EQ(v.y, expected.y);
        EXPECT_FLOAT_EQ(v.z, expected.z);
    }
    level->Stop();
    EXPECT_TRUE(weapons->GetLive().empty());
    weapons = nullptr;
}

// The enemy AI hears of the load (its data, then the grid), the start,
// every update with the player's heading and signed speed, and the stop
// while the physics world still stands.
TEST_F(LevelPlayTest, TheLevelTellsItsAIOfLoadStartUpdatesAndStop)
{
    RecordingLevelAI ai;
    CPLevel* level = LoadGroupsLevel();
    EXPECT_EQ(ai.calls, (std::vector<std::string>{"LoadAIData", "InitGrid"}));
    EXPECT_EQ(ai.width, 100);
    EXPECT_EQ(ai.height, 100);
    EXPECT_EQ(std::count(ai.cells.begin(), ai.cells.end(), 7), 0);
    // The house at (40, 0) blocks its cells; the open north-west does not.
    EXPECT_EQ(ai.Cell(70, 50), 1);
    EXPECT_EQ(ai.Cell(10, 10), 0);

    ASSERT_TRUE(level->Start());
    EXPECT_EQ(ai.calls.back(), "OnLevelStart");
    level->player->throttle = -1;
    level->Update();
    EXPECT_EQ(ai.calls.back(), "UpdatePlayerVehicle");
    EXPECT_EQ(ai.lastDirection.z, 0);
    EXPECT_NEAR(Vector3::Length(ai.lastDirection), 1, 1e-5);
    EXPECT_GE(ai.lastSpeed, 0);
    level->player->throttle = 1;
    level->Update();
    EXPECT_LE(ai.lastSpeed, 0);

    level->Stop();
    EXPECT_EQ(ai.calls.back(), "OnLevelStop");
    EXPECT_TRUE(ai.worldAtStop);
    delete level;
}

TEST_F(LevelPlayTest, ALevelThatDidNotLoadIsNotStarted)
{
    CPLevel* level = new CPLevel();
    EXPECT_FALSE(level->Load("nowhere"));
    EXPECT_FALSE(level->Start());
    EXPECT_EQ(kernel->GetActiveCount(), 0u);
    level->Stop();
}

TEST_F(LevelPlayTest, FuzzSeedsRunThroughTheWholeLoad)
{
    const std::string seeds = std::string(VEXMOOR_SOURCE_DIR) + "/fuzz/corpus/level";
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(seeds)) {
        fs::copy_file(entry.path(), dir.Path() + "/Data/Levels/seed.lvl", fs::copy_options::overwrite_existing);
        CPLevel* level = new CPLevel();
        const bool loaded = level->Load("seed");
        EXPECT_EQ(level->Start(), loaded) << entry.path();
        level->Stop();
        delete level;
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST_F(LevelPlayTest, CheckpointIsReachedInsideFourUnitsAndTheNextOneShows)
{
    CPLevel* level = LoadGroupsLevel();
    ASSERT_TRUE(level->Start());
    Sent(1);
    Sent(3);
    CPPtr<CPGameObject> first = level->currentCheckpoint;
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->GetPosition().y, 20);

    // Exactly 4 units off: not yet.
    Place(*level, 0, 24);
    level->Update();
    EXPECT_EQ(level->currentCheckpoint, first);
    Place(*level, 0, 23.99f);
    level->Update();
    EXPECT_FALSE(level->currentCheckpoint);
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(level->currentStage, 1);
    EXPECT_FLOAT_EQ(level->lastCheckpointPosition.y, 20);
    EXPECT_FALSE(level->minimap->target);

    std::vector<ScriptCommand> atLevel = Sent(0);
    ASSERT_EQ(atLevel.size(), 1u);
    EXPECT_EQ(atLevel[0].name, "check_point");
    ASSERT_EQ(atLevel[0].params.size(), 4u);
    EXPECT_EQ(atLevel[0].params[0], "1");
    EXPECT_EQ(atLevel[0].params[3], "0");
    std::vector<ScriptCommand> menu = Sent(1);
    EXPECT_TRUE(std::any_of(menu.begin(), menu.end(), [](const ScriptCommand& c) { return c.name == "check_point"; }));
    std::vector<ScriptCommand> main = Sent(2);
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0].name, "say_point");

    // The stage's barrier stood up when the checkpoint was reached.
    ASSERT_EQ(level->groups[GroupStageBarriers][0].size(), 1u);
    CPPtr<CPGameObject> wall = level->groups[GroupStageBarriers][0].front();
    EXPECT_TRUE(wall->HasCollision());
    EXPECT_TRUE(wall->FindChild("glass")->IsVisible());
    CPPtr<CPGameObject> gate = level->groups[GroupCheckpointGates][0].front();

    // The scripts move on: the next checkpoint, the barrier and gate gone.
    level->ShowNextCheckPoint();
    ASSERT_TRUE(level->currentCheckpoint);
    EXPECT_FLOAT_EQ(level->currentCheckpoint->GetPosition().y, -20);
    EXPECT_TRUE(level->currentCheckpoint->IsVisible());
    EXPECT_EQ(level->minimap->target, level->currentCheckpoint);
    EXPECT_TRUE(level->groups[GroupStageBarriers][0].empty());
    EXPECT_FALSE(wall->HasCollision());
    EXPECT_TRUE(level->groups[GroupCheckpointGates][0].empty());
    EXPECT_FALSE(gate->IsVisible());
    EXPECT_FALSE(gate->HasCollision());
    main = Sent(2);
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0].name, "say_show");
    // Stage 1's objects stand; its target is marked on the minimap.
    ASSERT_EQ(level->groups[GroupStageObjects][1].size(), 1u);
    EXPECT_TRUE(level->groups[GroupStageObjects][1].front()->IsVisible());
    level->Update();
    EXPECT_GE(level->minimap->markedCount, 1);

    // The second checkpoint tells stage 1.
    Place(*level, 0, -20);
    level->Update();
    atLevel = Sent(0);
    ASSERT_EQ(atLevel.size(), 1u);
    EXPECT_EQ(atLevel[0].params[0], "2");
    EXPECT_EQ(atLevel[0].params[3], "1");
}

// Whether the object has descendants and every one of them keeps its own
// visible flag set.
bool DescendantsVisible(CPGameObject& root)
{
    std::vector<CPPtr<CPGameObject>> all;
    root.CollectObjects(all);
    bool visible = all.size() > 1;
    for (std::size_t i = 1; i < all.size(); ++i) visible = visible && all[i]->IsVisible();
    return visible;
}

TEST_F(LevelPlayTest, HidingACheckpointOrABarriersGlassLeavesTheFlagsOfWhatHangsBelow)
{
    // Lamps as checkpoints: each carries its glow below it.
    LevelFile file;
    file.halfWidth = file.halfHeight = 50;
    file.records.push_back(Record("player", 0, 30));
    file.records.push_back(Record("chk1_lamp", 0, 20));
    file.records.push_back(Record("chk2_lamp", 0, -20));
    WriteLevel(dir, "lamps", file);
    CPLevel* level = Load("lamps");
    ASSERT_EQ(level->checkpoints.size(), 2u);
    for (const CheckpointRecord& record : level->checkpoints) {
        EXPECT_FALSE(record.object->IsVisible());
        EXPECT_TRUE(DescendantsVisible(*record.object));
    }
    ASSERT_TRUE(level->Start());

    // A barrier of the first target group and a stage object of stage 0,
    // each with a glass that holds a pane, and a barrier that is a glass.
    auto withGlass = [](const char* name) {
        CPPtr<CPGameObject> object = new CPGameObject(name);
        CPPtr<CPGameObject> glass = new CPGameObject("glass");
        glass->AddChild(new CPGameObject("pane"));
        object->AddChild(glass);
        return object;
    };
    CPPtr<CPGameObject> fence = withGlass("fence"), screen = withGlass("screen");
    CPPtr<CPGameObject> loneGlass = new CPGameObject("glass");
    loneGlass->AddChild(new CPGameObject("pane"));
    CPPtr<CPGameObject> tower = new CPGameObject("tower"), crate = new CPGameObject("crate");
    level->groups[GroupTargetBarriers][0] = {fence, loneGlass};
    level->groups[GroupTargetGroups][0] = {tower};
    level->groups[GroupStageObjects][0] = {screen};
    level->groups[GroupStageTargets][0] = {crate};
    level->OnTargetDestroyed(tower.Get());
    level->OnTargetDestroyed(crate.Get());
    for (const CPPtr<CPGameObject>& object : {fence, screen}) {
        SCOPED_TRACE(object->GetName());
        EXPECT_TRUE(object->IsVisible());
        EXPECT_FALSE(object->FindChild("glass")->IsVisible());
        EXPECT_TRUE(object->FindChild("pane")->IsVisible());
    }
    // A barrier that is a glass has no glass below it: itself alone.
    EXPECT_FALSE(loneGlass->IsVisible());
    EXPECT_TRUE(loneGlass->FindChild("pane")->IsVisible());

    // The checkpoints: shown, reached and the next shown, their own flags
    // alone.
    CPPtr<CPGameObject> first = level->currentCheckpoint;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsVisible());
    EXPECT_TRUE(DescendantsVisible(*first));
    Place(*level, 0, 20);
    level->Update();
    EXPECT_FALSE(level->currentCheckpoint);
    EXPECT_FALSE(first->IsVisible());
    EXPECT_TRUE(DescendantsVisible(*first));
    level->ShowNextCheckPoint();
    ASSERT_TRUE(level->currentCheckpoint);
    EXPECT_TRUE(level->currentCheckpoint->IsVisible());
    EXPECT_TRUE(DescendantsVisible(*level->currentCheckpoint));
}

// A group's barriers and a stage's cage stand, glass shown and solid, while
// any one of their three targets stands; the last one down opens them.
TEST_F(LevelPlayTest, BarriersAndACageFallOnlyWithTheLastOfTheirTargets)
{
    const struct {
        const char* name;
        LevelGroup targets, held;
    } cases[] = {
        {"a target group's barriers", GroupTargetGroups, GroupTargetBarriers},
        {"a stage's cage", GroupStageTargets, GroupStageObjects},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPLevel* level = LoadGroupsLevel();
        ASSERT_TRUE(level->Start());
        const std::size_t index =
            static_cast<std::size_t>(c.targets == GroupTargetGroups ? level->currentTargetGroup : level->currentStage);
        CPPtr<CPGameObject> pane = new CPGameObject("pane");
        CPPtr<CPGameObject> glass = new CPGameObject("glass");
        pane->AddChild(glass);
        pane->SetCollision(true);
        std::vector<CPPtr<CPGameObject>> targets;
        for (const char* name : {"tower", "crate", "generator"}) targets.push_back(new CPGameObject(name));
        level->groups[c.held][index] = {pane};
        level->groups[c.targets][index] = CPLevel::ObjectList(targets.begin(), targets.end());
        for (std::size_t down = 1; down <= targets.size(); ++down) {
            SCOPED_TRACE(down);
            level->OnTargetDestroyed(targets[down - 1].Get());
            const bool open = down == targets.size();
            EXPECT_EQ(pane->HasCollision(), !open);
            EXPECT_EQ(glass->IsVisible(), !open);
        }
        delete level;
    }
}

TEST_F(LevelPlayTest, DestroyedTargetGroupOpensItsBarriers)
{
    CPLevel* level = LoadGroupsLevel();
    ASSERT_TRUE(level->Start());
    Sent(1);
    ASSERT_EQ(level->groups[GroupTargetGroups][0].size(), 1u);
    CPPtr<CPGameObject> tower = level->groups[GroupTargetGroups][0].front();
    CPPtr<CPGameObject> barrier = level->groups[GroupTargetBarriers][0].front();
    EXPECT_TRUE(level->IsCurrentTarget(tower.Get()));
    EXPECT_FALSE(level->IsCurrentTarget(barrier.Get()));
    level->OnTargetDestroyed(tower.Get());
    EXPECT_EQ(level->currentTargetGroup, 1);
    EXPECT_TRUE(level->groups[GroupTargetBarriers][0].empty());
    EXPECT_FALSE(barrier->HasCollision());
    std::vector<ScriptCommand> menu = Sent(1);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].name, "mission_text");
    ASSERT_FALSE(menu[0].params.empty());
    EXPECT_EQ(menu[0].params[0], "Force field down");
    // Group 1 is empty: nothing is a target, nothing more opens.
    EXPECT_FALSE(level->IsCurrentTarget(tower.Get()));
    level->OnTargetDestroyed(tower.Get());
    EXPECT_EQ(level->currentTargetGroup, 1);

    // The mission text the physics asks for names the targets.
    level->SetMissionTextPending();
    level->Update();
    menu = Sent(1);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu[0].name, "mission_text");
    EXPECT_EQ(menu[0].params[0], "Destroy the targets");
}

TEST_F(LevelPlayTest, MeetingABarrierNearTheCheckpointShowsTheMissionText)
{
    CPLevel* level = LoadGroupsLevel();
    ASSERT_TRUE(level->Start());
    Sent(1);
    ASSERT_TRUE(level->currentCheckpoint);
    ASSERT_FLOAT_EQ(level->currentCheckpoint->GetPosition().y, 20);
    CPPtr<CPPhysicData> playerData = level->player->GetPhysicData();
    ASSERT_TRUE(playerData && playerData->rigidBody);
    CPPtr<CPGameObject> barrier = BuildTestBox("barrier", 2, 2, 2, 1, {0, 10, 0});
    physics->AddBody(barrier, true);
    CPPtr<CPPhysicData> barrierData = barrier->GetPhysicData();
    ASSERT_TRUE(barrierData->rigidBody);
    barrierData->SetCollisionId(3);
    const plat::PhysicsCollision contact{playerData->rigidBody, barrierData->rigidBody};
    auto missionTexts = [&] {
        std::vector<std::string> texts;
        for (const ScriptCommand& c : Sent(1))
            if (c.name == "mission_text") texts.push_back(c.params.empty() ? "" : c.params[0]);
        return texts;
    };

    // Within √200 of the checkpoint (10 along y, 2.5 up): the next update
    // tells the menu what the mission asks.
    Place(*level, 0, 30);
    physics->OnCollision(contact);
    level->Update();
    EXPECT_EQ(missionTexts(), std::vector<std::string>{"Destroy the targets"});
    // Farther off, or against anything but a barrier: nothing.
    Place(*level, 0, 35);
    physics->OnCollision(contact);
    level->Update();
    EXPECT_TRUE(missionTexts().empty());
    Place(*level, 0, 30);
    barrierData->SetCollisionId(1);
    physics->OnCollision(contact);
    level->Update();
    EXPECT_TRUE(missionTexts().empty());
}

TEST_F(LevelPlayTest, TwentyFiveCheckpointsInARow)
{
    LevelFile file;
    file.halfWidth = file.halfHeight = 150;
    file.records.push_back(Record("player", 0, 0));
    for (int i = 1; i <= 25; ++i) file.records.push_back(Record("chk" + std::to_string(i) + "_flag", 10.0f * i - 125, 0));
    file.records.push_back(Record("cfw_20_wall", 50, 50));
    WriteLevel(dir, "level25", file);
    CPLevel* level = Load("level25");
    ASSERT_EQ(level->checkpoints.size(), 25u);
    ASSERT_TRUE(level->Start());
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(level->currentCheckpoint) << i;
        const Vector3 at = level->currentCheckpoint->GetPosition();
        Place(*level, at.x, at.y);
        level->Update();
        ASSERT_FALSE(level->currentCheckpoint);
        level->ShowNextCheckPoint();
    }
    EXPECT_EQ(level->currentStage, 25);
    EXPECT_FALSE(level->currentCheckpoint);
    EXPECT_TRUE(level->nextCheckpoint == level->checkpoints.end());
    // Past the groups' end nothing is addressed; updates go on.
    level->Update();
    level->ShowNextCheckPoint();
    EXPECT_FALSE(level->minimap->target);
}

TEST_F(LevelPlayTest, ShakeEndsInItsThirdFrameAndTheListenerMovesFiveTimesASecond)
{
    CPLevel* level = Load("level1");
    ASSERT_TRUE(level->Start());
    g_frameTime = 0.15f;
    level->shakeTime = 0;
    level->shakeAmplitude = 2;
    level->Update();
    level->Update();
    EXPECT_NEAR(level->camera->shakeOffset, (0.1f - 0.075f) * std::sin(18.0f) * 2, 1e-5f);
    level->Update();
    EXPECT_EQ(level->shakeTime, -1.0f);
    EXPECT_EQ(level->shakeAmplitude, 0.0f);
    EXPECT_EQ(level->camera->shakeOffset, 0.0f);

    g_frameTime = 0.05f;
    g_listenerTimer = 0;
    int moves = 0;
    for (int i = 0; i < 20; ++i) {
        level->Update();
        moves += g_listenerTimer == 0;
    }
    EXPECT_EQ(moves, 5);
}

TEST_F(LevelPlayTest, TheTimeRunsDownPastZero)
{
    CPLevel* level = Load("level1");
    ASSERT_TRUE(level->Start());
    // 0.1 s left, 0.04 s a frame: below zero in the third frame, and on.
    level->timeLeft = 0.1f;
    g_frameTime = 0.04f;
    for (int i = 0; i < 8; ++i) level->Update();
    EXPECT_NEAR(level->timeLeft, 0.1f - 8 * 0.04f, 1e-5f);
}

TEST_F(LevelPlayTest, MiniMapPlacesMarksAndBlinks)
{
    CPPtr<CPMiniMap> map = new CPMiniMap();
    map->Init("level1", 200, 200);
    EXPECT_FLOAT_EQ(map->screenPosition[0], 447);
    EXPECT_FLOAT_EQ(map->screenPosition[1], 287);
    const float cx = 447 + 73.5f, cy = 287 + 73.5f;

    // At the player: the centre. Across the level: on the border.
    Vector3 out;
    map->WorldToMap(out, {10, 10, 0}, {10, 10, 0});
    EXPECT_FLOAT_EQ(out.x, cx);
    EXPECT_FLOAT_EQ(out.y, cy);
    map->WorldToMap(out, {95, 20, 0}, {-95, 10, 0});
    EXPECT_LE(std::fabs(out.x - cx), 73.5f + 1e-3f);
    EXPECT_LE(std::fabs(out.y - cy), 73.5f + 1e-3f);
    EXPECT_NEAR(std::max(std::fabs(out.x - cx), std::fabs(out.y - cy)), 73.5f, 1e-3f);

    // Ten marks at most.
    for (int i = 0; i < 12; ++i) map->AddMarker(new CPGameObject("t" + std::to_string(i)));
    EXPECT_EQ(map->markedCount, 10);
    EXPECT_EQ(map->markedObjects.back()->GetName(), "t9");

    // The quad shows 0.4 × 0.4 of the map around the player, turned an eighth.
    map->Update({0, 0, 0}, 0);
    CPVertex v[4];
    std::uint16_t i[6];
    map->Fill(v, i, 10);
    EXPECT_EQ(i[0], 10);
    EXPECT_EQ(i[5], 13);
    const float du = v[0].tu - v[2].tu, dv = v[0].tv - v[2].tv;
    EXPECT_NEAR(std::sqrt(du * du + dv * dv), 0.4f * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR((v[0].tu + v[2].tu) / 2, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(v[3].position.x, 447 + 147);

    // The target arrow blinks every 0.25 s once there is a target.
    if (map->targetArrow) {
        CPPtr<CPGameObject> target = new CPGameObject("target");
        map->SetTarget(target);
        EXPECT_TRUE(map->targetArrow->IsVisible());
        g_frameTime = 0.25f;
        map->Update({0, 0, 0}, 0);
        EXPECT_FALSE(map->targetArrow->IsVisible());
        map->SetTarget(nullptr);
        EXPECT_FALSE(map->targetArrow->IsVisible());
        g_frameTime = 0;
    }
}

TEST_F(LevelPlayTest, MiniMapScalesAPointInsideAMapThatIsNotSquare)
{
    CPPtr<CPMiniMap> map = new CPMiniMap();
    map->Init("level1", 200, 100);
    const float cx = 447 + 73.5f, cy = 287 + 73.5f;

    // (10, 4) from the player, turned by 3.25 pi: (-4.2426, -9.8995); then
    // 73.5 pixels for a fifth of the map's width, y by the width too:
    // times 73.5 / 0.2 / 200 = 1.8375.
    Vector3 out;
    map->WorldToMap(out, {30, 14, 5}, {20, 10, 0});
    EXPECT_NEAR(out.x, cx - 7.79585f, 1e-3f);
    EXPECT_NEAR(out.y, cy - 18.19032f, 1e-3f);

    // The picture's quad centres on the player: x over the width, y over
    // the height, counted from the map's top.
    map->Update({20, 10, 0}, 0);
    CPVertex v[4];
    std::uint16_t i[6];
    map->Fill(v, i, 0);
    EXPECT_NEAR((v[0].tu + v[2].tu) / 2, (20.0f + 100) / 200, 1e-5f);
    EXPECT_NEAR((v[0].tv + v[2].tv) / 2, (50.0f - 10) / 100, 1e-5f);
}

}  // namespace
