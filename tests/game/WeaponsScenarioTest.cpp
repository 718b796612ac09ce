// The weapons on the real renderer, physics, particles and scripts, in one
// process: a demo script loads a level, places an emplacement and fires
// the gauss beam at a crate until it breaks, then drops sparks and blood; a
// "gamemenu" script writes each money total to a file. Screenshots of the
// beam, the sparks, the burning crate and the dark, sunk wreck go to the
// build folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "core/CPAppState.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPSettings.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPLevelBranch.h"
#include "game/CPPhysics.h"
#include "game/CPPlazma.h"
#include "game/CPPlayer.h"
#include "game/CPRocket.h"
#include "game/CPSPlazma.h"
#include "game/CPSRocket.h"
#include "game/CPTrasser.h"
#include "game/CPWeaponsSystem.h"
#include "platform/codec/ImageWriter.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/Texture.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "scene/CPModelLoader.h"
#include "scene/CPParticleBatch.h"
#include "scene/CPParticleSystem.h"
#include "scene/CPParticlesManager.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/GraphicsFixture.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The level's objects are drawn as the level update will draw them: the
// tree's visible leaves, seen through the level's camera.
class LevelDrawer : public CPTask {
public:
    std::uint32_t GetObjectSize() override { return sizeof(LevelDrawer); }
    std::string GetTypeName() override { return "LevelDrawer"; }
    int GetKind() override { return 1; }
    void Update() override
    {
        CPLevel* level = GetLevel();
        if (!level || !level->treeRoot) return;
        level->camera->Update();
        level->treeRoot->CollectVisible(*level->camera->GetPerspectiveCamera());
    }
};

const char* kLevel =
    "half 100 100\n"
    "light 0xFFF4E0 0.4 0.3 -1\n"
    "player 0 60 0 0\n"
    // Sunk a little, so that a shot along the ground meets its side.
    "sfw2_0_crate 0 20 -0.5 0\n"
    "house 40 30 0 0\n"
    "tree -20 35 0 0\n";

const char* kDemo =
    "local gun = LoadRenderObject('tower.rdf', 20)\n"
    "SetPTransformation(gun, 0, 0, 0, 0, 0, 0)\n"
    "local frame = 0\n"
    "while true do\n"
    "  frame = frame + 1\n"
    // A shot every 45 frames, five in all: the third breaks the crate.
    "  if frame % 45 == 1 and frame < 225 then Shot('gauss1', gun, 0, 0, 1, 0, 1, 0) end\n"
    "  if frame == 300 then SetBonus2(3, 5, 'sparks') SetBonus2(-3, 5, 'blood1') end\n"
    "  DrawDynamicObject(gun)\n"
    "  Update()\n"
    "end\n";

const char* kMenu =
    "local f = io.open('money.txt', 'w')\n"
    "while true do\n"
    "  while SetNextCommand(globalObject) do\n"
    "    if GetCurrentCommand(globalObject) == 'change_money' then\n"
    "      f:write(GetCurrentParams(globalObject), '\\n') f:flush()\n"
    "    end\n"
    "  end\n"
    "  Update()\n"
    "end\n";

class WeaponsScenarioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appActive = 1;
        screenWidth = kWidth;
        screenHeight = kHeight;
        fullScreen = 0;
        bloom = 0;
        statistic = 0;
        fs::create_directory(dir.Path() + "/Data");
        for (const fs::directory_entry& entry : fs::directory_iterator(std::string(VEXMOOR_GAME_DIR) + "/Data")) {
            const std::string name = entry.path().filename();
            if (name != "Levels" && name != "Scripts") fs::create_symlink(entry.path(), dir.Path() + "/Data/" + name);
        }
        LevelFile level;
        std::string error;
        ASSERT_TRUE(levelgen::ParseLevelSource(kLevel, level, error)) << error;
        dir.Write("Data/Levels/weapons.lvl", levelgen::EncodeLevel(level));

        kernel = new CPKernel();
        kernel->SetWindow(GraphicsFixture::SharedWindow());
        new CPMaterialManager();
        new CPModelLoader();
        data = new CPGameData();
        scripts = new CPScriptManager();
        render = new CPRender();
        render->SetPriority(10000);
        ASSERT_TRUE(kernel->AddTask(render));
        particles = new CPParticlesManager();
        particles->SetPriority(9000);
        ASSERT_TRUE(kernel->AddTask(particles));
        physics = new CPPhysics();
        physics->SetPriority(400);
        weapons = new CPWeaponsSystem();
        weapons->SetPriority(390);
        ASSERT_TRUE(kernel->AddTask(weapons));
        drawer = new LevelDrawer();
        drawer->SetPriority(500);
        ASSERT_TRUE(kernel->AddTask(drawer));
    }
    void TearDown() override
    {
        g_gameCamera = nullptr;
        if (weapons) weapons->Clear();
        kernel->KillAllTasks();
        for (int i = 0; i < 3; ++i) kernel->RunPass();
        menu = demo = nullptr;
        delete scripts;
        delete GetLevel();
        CPManagedObject::CollectGarbage();
        drawer = nullptr;
        weapons = nullptr;
        physics = nullptr;
        particles = nullptr;
        if (render) render->Stop();
        render = nullptr;
        CPManagedObject::CollectGarbage();
        delete data;
        delete g_modelLoader;
        delete g_materialManager;
        CPManagedObject::CollectGarbage();
        delete kernel;
        g_frameTime = 0;
        screenWidth = 800;
        screenHeight = 600;
    }
    CPPtr<CPLuaScript> Script(const std::string& name, const char* source, int priority)
    {
        CPPtr<CPLuaScript> script = new CPLuaScript();
        EXPECT_EQ(script->LoadSource(name, source), 0);
        scripts->AddScript(script, {});
        script->SetPriority(priority);
        EXPECT_TRUE(kernel->AddTask(script));
        return script;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            g_frameTime = 1.0f / 60.0f;
            kernel->RunPass();
        }
    }
    // The last frame drawn, kept as a PNG beside the build.
    std::vector<plat::Color> Screenshot(const std::string& name)
    {
        std::vector<plat::Color> pixels;
        plat::Surface* back = nullptr;
        plat::GraphicsDevice* device = render->GetDevice();
        if (device->GetBackBuffer(&back) != plat::Ok) return pixels;
        device->ReadPixels(back, {0, 0, kWidth, kHeight}, pixels);
        back->Release();
        if (pixels.size() == static_cast<std::size_t>(kWidth * kHeight)) {
            const std::string folder = std::string(VEXMOOR_BINARY_DIR) + "/screenshots";
            fs::create_directories(folder);
            const auto png = plat::EncodePng(kWidth, kHeight, pixels.data());
            std::ofstream(folder + "/weapons_" + name + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        return pixels;
    }
    static int Differing(const std::vector<plat::Color>& a, const std::vector<plat::Color>& b)
    {
        int count = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) count += a[i] != b[i];
        return count;
    }

    ScratchDir dir;
    CPKernel* kernel = nullptr;
    CPGameData* data = nullptr;
    CPScriptManager* scripts = nullptr;
    CPPtr<CPRender> render;
    CPPtr<CPParticlesManager> particles;
    CPPtr<CPPhysics> physics;
    CPPtr<CPWeaponsSystem> weapons;
    CPPtr<LevelDrawer> drawer;
    CPPtr<CPLuaScript> menu;
    CPPtr<CPLuaScript> demo;
};

TEST_F(WeaponsScenarioTest, TheGaussBeamBreaksTheCrateWhichBurnsPaysAndSinks)
{
    CPLevel* level = new CPLevel();
    ASSERT_TRUE(level->Load("weapons"));
    physics->CreateWorld();
    ASSERT_TRUE(kernel->AddTask(physics));
    level->camera->target = {0, 12, 0};
    level->camera->distance = 30;
    level->camera->yaw = -1.5707964f;
    level->camera->Attach(16);
    // Sprites, particles and beams face the game's camera.
    g_gameCamera = level->camera->GetPerspectiveCamera().Get();
    ASSERT_EQ(level->groups[GroupStageTargets][0].size(), 1u);
    CPPtr<CPGameObject> crate = level->groups[GroupStageTargets][0].front();
    ASSERT_EQ(crate->objectClass, 3);
    ASSERT_FLOAT_EQ(crate->health, 40.0f);
    const float startZ = crate->GetPosition().z;

    menu = Script("gamemenu", kMenu, 21);
    Frames(2);
    const std::vector<plat::Color> before = Screenshot("before");
    demo = Script("demo", kDemo, 20);

    // The first shot's beam, a few frames out.
    Frames(5);
    const std::vector<plat::Color> beam = Screenshot("beam");
    EXPECT_GT(Differing(before, beam), 50);
    EXPECT_FLOAT_EQ(crate->health, 25.0f);
    ASSERT_TRUE(crate->GetFlames());  // burning from the first counted hit
    Frames(40);
    Screenshot("burning");

    // The third shot breaks it; the wreck shakes while its flames burn.
    Frames(160);
    EXPECT_LE(crate->health, 0.0f);
    EXPECT_TRUE(crate->GetFlames()->IsWreck());
    Frames(120);
    Screenshot("sparks_and_blood");
    Frames(120);
    Screenshot("wreck");
    EXPECT_LT(crate->GetPosition().z, startZ);
    EXPECT_GE(crate->GetPosition().z, startZ - 0.75f);
    EXPECT_GE(crate->GetFlames()->GetWreckSteps(), 2);
    EXPECT_EQ(dir.Read("money.txt"), "40.000000\n");
    EXPECT_FLOAT_EQ(data->money, 40.0f);
    EXPECT_EQ(data->score, 40);
}

// The car's own weapons as the demo fits them, each in the first slot in
// turn, firing at a crate of its own about 11 units off (the plasma bolts
// fly 15, the lobbed rockets land on the aim as far as 29.5) until it
// breaks; each break pays 40. At the height of each weapon's fire, one
// frame is drawn twice with time stopped, with and without its shots: the
// tracer's beam, the rocket's smoke and the plasma's streak must change the
// picture. The frames go to the build folder.
const char* kShotsLevel =
    "half 100 100\n"
    "light 0xFFF4E0 0.4 0.3 -1\n"
    "player 0 40 0 0\n"
    "sfw2_0_crate 0 27 0 0\n"
    "sfw2_0_crate -8 32 0 0\n"
    "sfw2_0_crate 8 32 0 0\n"
    "sfw2_0_crate -11 40 0 0\n";

TEST_F(WeaponsScenarioTest, TheCarsTracerRocketsAndPlasmaBreakACrateEach)
{
    LevelFile file;
    std::string error;
    ASSERT_TRUE(levelgen::ParseLevelSource(kShotsLevel, file, error)) << error;
    dir.Write("Data/Levels/shots.lvl", levelgen::EncodeLevel(file));
    data->Load();
    CPLevel* level = new CPLevel();
    ASSERT_TRUE(level->Load("shots"));
    ASSERT_TRUE(level->Start());
    // The chase camera, far enough back to see the four crates about the car,
    // and no minimap over the picture.
    level->camera->distance = 28;
    level->minimap = nullptr;
    g_gameCamera = level->camera->GetPerspectiveCamera().Get();
    CPPtr<CPPlayer> player = level->GetPlayer();
    ASSERT_TRUE(player);
    menu = Script("gamemenu", kMenu, 21);
    std::vector<CPPtr<CPGameObject>> crates(level->groups[GroupStageTargets][0].begin(),
                                            level->groups[GroupStageTargets][0].end());
    ASSERT_EQ(crates.size(), 4u);
    auto crateAt = [&](float x, float y) {
        for (const CPPtr<CPGameObject>& c : crates)
            if (std::fabs(c->GetPosition().x - x) < 0.1f && std::fabs(c->GetPosition().y - y) < 0.1f) return c;
        return CPPtr<CPGameObject>();
    };
    Frames(60);  // the car settles on its wheels

    const struct {
        const char* weapon;
        Vector3 crate;
        const char* picture;
        int frames;
    } weapons[] = {
        {"lgun", {0, 27, 0}, "tracer", 150},
        {"rlauncher", {-8, 32, 0}, "rocket_smoke", 300},
        {"ssrlauncher", {8, 32, 0}, "homing_rocket", 240},
        {"firethrower", {-11, 40, 0}, "plasma_bolt", 240},
    };
    float money = 0;
    for (const auto& w : weapons) {
        SCOPED_TRACE(w.weapon);
        CPPtr<CPGameObject> crate = crateAt(w.crate.x, w.crate.y);
        ASSERT_TRUE(crate);
        ASSERT_FLOAT_EQ(crate->health, 40.0f);
        data->currentCar.weapons = {w.weapon, "", ""};
        player->weaponSlot = 0;
        player->SelectWeapon();
        player->fire = true;
        std::set<std::string> seen;
        bool pictured = false;
        for (int i = 0; i < w.frames && crate->health > 0; ++i) {
            // What the jeep script does every frame: the aim point and the
            // object under it.
            level->SetPlayerWeaponPos({w.crate.x, w.crate.y, 1.5f}, crate);
            Frames(1);
            bool flying = false;
            for (const CPPtr<CPWeaponObject>& shot : this->weapons->GetLive()) {
                if (dynamic_cast<CPTrasser*>(shot.Get())) seen.insert("CPTrasser");
                if (dynamic_cast<CPRocket*>(shot.Get())) seen.insert("CPRocket");
                if (dynamic_cast<CPSRocket*>(shot.Get())) seen.insert("CPSRocket");
                if (dynamic_cast<CPPlazma*>(shot.Get())) seen.insert("CPPlazma");
                if (dynamic_cast<CPSPlazma*>(shot.Get())) seen.insert("CPSPlazma");
                flying = flying || dynamic_cast<CPTrasser*>(shot.Get()) || dynamic_cast<CPSPlazma*>(shot.Get()) ||
                         (dynamic_cast<CPRocket*>(shot.Get()) && particles->FindBatch("smoke")->GetParticleCount() > 4) ||
                         dynamic_cast<CPSRocket*>(shot.Get());
            }
            // A moment into the fire, with several shots out.
            if (flying && !pictured && i >= 20) {
                // Time stands still: the same frame with and without the shots.
                pictured = true;
                g_frameTime = 0;
                kernel->RunPass();
                const std::vector<plat::Color> with = Screenshot(w.picture);
                std::vector<CPPtr<CPWeaponObject>> live(this->weapons->GetLive().begin(), this->weapons->GetLive().end());
                for (const CPPtr<CPWeaponObject>& shot : live) shot->SetVisible(false);
                std::vector<Particle> smoke = particles->FindBatch("smoke")->GetParticles();
                particles->FindBatch("smoke")->ClearParticles();
                kernel->RunPass();
                const std::vector<plat::Color> without = Screenshot(std::string(w.picture) + "_hidden");
                EXPECT_GT(Differing(with, without), 10);
                for (const CPPtr<CPWeaponObject>& shot : live) shot->SetVisible(true);
                for (const Particle& p : smoke) {
                    ParticleDesc d;
                    d.batchName = "smoke";
                    d.position = p.position;
                    d.size = p.size;
                    d.lifetime = p.lifetime - p.age;
                    d.fade = true;
                    particles->Spawn(d);
                }
            }
        }
        player->fire = false;
        EXPECT_TRUE(pictured);
        EXPECT_LE(crate->health, 0.0f);
        money += 40;
        EXPECT_FLOAT_EQ(data->money, money);
        Frames(90);  // the last shots fly out
        const std::set<std::string> expected =
            std::string(w.weapon) == "lgun"          ? std::set<std::string>{"CPTrasser"}
            : std::string(w.weapon) == "rlauncher"   ? std::set<std::string>{"CPRocket"}
            : std::string(w.weapon) == "ssrlauncher" ? std::set<std::string>{"CPSRocket"}
                                                     : std::set<std::string>{"CPPlazma", "CPSPlazma"};
        EXPECT_EQ(seen, expected);
    }
    // The in-game menu hears the money at every change (and more often).
    std::istringstream heard(dir.Read("money.txt"));
    std::vector<std::string> totals;
    for (std::string line; std::getline(heard, line);)
        if (totals.empty() || totals.back() != line) totals.push_back(line);
    EXPECT_EQ(totals, (std::vector<std::string>{"0.000000", "40.000000", "80.000000", "120.000000", "160.000000"}));
}

// The demo's main script leaving a level: stopped, then deleted.
const char* kMain =
    "while true do\n"
    "  while SetNextCommand(globalObject) do\n"
    "    local command = GetCurrentCommand(globalObject)\n"
    "    if command == 'stop' then StopLevel() end\n"
    "    if command == 'leave' then DeleteLevel() end\n"
    "  end\n"
    "  Update()\n"
    "end\n";

class LeaveBurningLevelTest : public WeaponsScenarioTest {
protected:
    // The level started, a gauss shot from the origin along +y setting its
    // crate burning; the flames it burns with.
    CPPtr<CPParticleSystem> SetTheCrateBurning()
    {
        CPLevel* level = new CPLevel();
        EXPECT_TRUE(level->Load("weapons"));
        EXPECT_TRUE(level->Start());
        main = Script("main", kMain, 20);
        Frames(2);
        crate = level->groups[GroupStageTargets][0].front();
        const Vector3 muzzle{0, 0, 1}, along{0, 1, 0};
        weapons->Create("gauss1", &muzzle, &along, -1, {}, nullptr, false);
        Frames(10);
        CPPtr<CPParticleSystem> flames = crate->GetFlames();
        EXPECT_TRUE(flames && flames->IsRunning() && kernel->IsActive(flames.Get()));
        Frames(10);
        return flames;
    }
    void Tell(const char* command)
    {
        scripts->SendCommandByName("main", command, "");
        Frames(1);
    }
    // The flames neither run nor stay listed in the kernel.
    bool Out(const CPPtr<CPParticleSystem>& flames)
    {
        return !flames->IsRunning() && (!kernel->IsActive(flames.Get()) || flames->IsKilled());
    }

    CPPtr<CPLuaScript> main;
    CPPtr<CPGameObject> crate;
};

// Gauss shots set a crate burning and the level is deleted while it burns:
// nothing may reach the crate or its flames once they are gone (the
// sanitizer build runs this too).
TEST_F(LeaveBurningLevelTest, DeletingTheLevelWhileACrateBurnsPutsTheFlamesOut)
{
    CPPtr<CPParticleSystem> flames = SetTheCrateBurning();
    ASSERT_TRUE(flames);
    crate = nullptr;
    Tell("leave");
    EXPECT_FALSE(GetLevel());
    Frames(5);
    EXPECT_TRUE(Out(flames));
    EXPECT_FALSE(kernel->IsActive(flames.Get()));
    main = nullptr;
}

// Stopped, the level puts to sleep all that it woke: the objects of the
// tree's leaves and the flames of the crate burning among them.
TEST_F(LeaveBurningLevelTest, StoppingTheLevelPutsToSleepAllItWoke)
{
    CPPtr<CPParticleSystem> flames = SetTheCrateBurning();
    ASSERT_TRUE(flames);
    CPLevel* level = GetLevel();
    ASSERT_TRUE(level && crate->IsActive());
    Tell("stop");
    ASSERT_TRUE(level->stopped);
    Frames(5);
    EXPECT_TRUE(Out(flames));
    EXPECT_FALSE(crate->IsActive());
    int awake = 0;
    for (const CPPtr<CPGameObject>& object : level->treeRoot->GetObjects()) awake += object->IsActive();
    EXPECT_EQ(awake, 0);
    crate = nullptr;
    Tell("leave");
    EXPECT_FALSE(GetLevel());
    Frames(2);
    main = nullptr;
}

}  // namespace
