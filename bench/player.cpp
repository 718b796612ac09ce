// The flame thrower held for 10 s of 60 Hz frames on the demo level with
// 5,000 pillars added among the run-time objects around the car, a flame
// leaving it every frame as the aim sweeps round: the time its flames' hit
// tests take a frame (the particles' step with their callbacks, and the
// damage ticks in Fire), against the goal of 5% of the 16.7 ms frame. It
// prints how many flames were alive among how many run-time objects, and
// how many objects they touched a frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "core/CPRandom.h"
#include "game/CPGameData.h"
#include "game/CPGameObject.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "scene/CPParticleBatch.h"
#include "scene/CPParticlesManager.h"

namespace {

constexpr int kObjects = 5000;
constexpr int kFrames = 600;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kGoal = 0.05 * kFrame;

CPPtr<CPGameObject> Block(float x, float y)
{
    CPPtr<CPGameObject> o = new CPGameObject("block");
    const CPObb box({0, 0, 2.5f, 0}, {1.0f, 1.0f, 2.5f, 0});
    o->SetObb(box);
    o->GetPartBoxes().push_back(box);
    o->SetShadow(false);
    o->SetPosition({x, y, 0});
    o->UpdateTransform();
    return o;
}

// The player with the flame thrower's model child and its four flashes.
CPPtr<CPPlayer> MakePlayer(const Vector3& at)
{
    CPPtr<CPPlayer> player = new CPPlayer();
    CPPtr<CPGameObject> weapon = new CPGameObject("plasma");
    weapon->SetPosition({0, 0.3f, 1.0f});
    for (const char* suffix : {"", "_01", "_02", "_03"}) {
        CPPtr<CPGameObject> flash = new CPGameObject(std::string("flare_plasma") + suffix);
        flash->SetPosition({0, -1.5f, 0.2f});
        weapon->AddChild(flash);
    }
    player->AddChild(weapon);
    player->SetPosition(at);
    player->UpdateTransform();
    return player;
}

void BM_FlameThrowerOnLevel1(benchmark::State& state)
{
    char previous[4096];
    if (!getcwd(previous, sizeof previous) || chdir(VEXMOOR_GAME_DIR) != 0) {
        state.SkipWithError("no game folder");
        return;
    }
    double mean = 0, worst = 0;
    std::size_t touched = 0, flames = 0, objects = 0;
    for (auto _ : state) {
        CPGameData data;
        data.Load();
        data.currentCar.weapons = {"plasma", "", ""};
        CPPtr<CPParticlesManager> particles = new CPParticlesManager();
        if (!particles->Start()) {
            state.SkipWithError("no particle data");
            break;
        }
        {
            CPLevel level;
            if (!level.Load("level1")) {
                state.SkipWithError("level1 does not load");
                break;
            }
            // Where the level puts the car: its start, 2.5 up.
            const Vector3 start{level.startPosition.x, level.startPosition.y, 2.5f};
            CPPtr<CPPlayer> player = MakePlayer(start);
            level.SetPlayer(player);
            std::mt19937 random(5000);
            std::uniform_real_distribution<float> field(-100, 100);
            for (int i = 0; i < kObjects; ++i)
                level.AddObject(Block(start.x + field(random), start.y + field(random)));

            player->weaponSlot = 0;
            player->SelectWeapon();
            player->ApplyEquipment();
            // Equipment that keeps the flame thrower busy: a flame every
            // frame (the weapon's 2.5 a second would leave about one flame
            // among the pillars), and a magazine that lasts the run.
            player->firerateFactor = 60;
            player->bulletsFactor = 1000;
            player->fire = true;
            PSRand(1);
            g_frameTime = static_cast<float>(kFrame);
            double total = 0;
            worst = 0;
            touched = flames = 0;
            objects = level.runTimeObjects.size();
            for (int frame = 0; frame < kFrames; ++frame) {
                // Sweep the aim round the car, as a player would.
                const float a = static_cast<float>(frame) * 0.01f;
                const Vector3 aim{start.x + 30 * std::cos(a), start.y + 30 * std::sin(a), start.z};
                player->Update();
                touched += player->hitSet.size();
                // Every live flame is stepped by the update below; each step
                // asks the level for the objects its sphere touches and its
                // ray meets.
                flames += particles->FindBatch("firethrower")->GetParticleCount();
                const auto t0 = std::chrono::steady_clock::now();
                player->Fire(aim, nullptr);
                particles->Update();
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                total += s;
                worst = std::max(worst, s);
            }
            mean = total / kFrames;
            particles->Clear();
            level.SetPlayer(nullptr);
        }
        particles->Stop();
        particles = nullptr;
        CPManagedObject::CollectGarbage();
    }
    g_frameTime = 0;
    state.counters["mean_ms"] = mean * 1000;
    state.counters["of_goal"] = mean / kGoal;
    state.counters["flames"] = static_cast<double>(flames) / kFrames;
    std::printf("flame hit tests: %.3f ms a frame on average (%.3f of the goal of 5%% of a 60 Hz frame), "
                "worst frame %.3f ms; a frame: %.1f flames alive among %zu run-time objects, %.2f objects "
                "touched\n",
                mean * 1000, mean / kGoal, worst * 1000, static_cast<double>(flames) / kFrames, objects,
                static_cast<double>(touched) / kFrames);
    if (chdir(previous) != 0) state.SkipWithError("cannot go back");
}

}  // namespace

BENCHMARK(BM_FlameThrowerOnLevel1)->Unit(benchmark::kMillisecond)->Iterations(1);
