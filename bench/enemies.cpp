// The AI task's update with 30 enemies (ten of each demo kind) pursuing the
// car on the demo level over 600 frames at 60 a second: real Bullet moves
// them between the updates, and every ray and sphere query goes to the
// level. Only AI_Task::Update is timed. The enemies neither shoot nor bite
// here, so that all of them pursue (steering round obstacles and following
// paths) the whole time. The run prints the mean time of an update against
// the goal of 1 ms (the ratio), the slowest update, and the shares of the
// obstacle avoidance, the ray tests and the path searches.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "AI/AI_Task.h"
#include "AI/AI_WorkTimes.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPRandom.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "platform/physics/PhysicsBody.h"
#include "script/CPScriptManager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 600;
constexpr int kEnemies = 30;
constexpr double kGoal = 1e-3;  // seconds an update

// A scratch game folder holding the shipped data.
struct Folder {
    std::string path;
    fs::path previous;
    Folder()
    {
        char buffer[] = "/tmp/vexmoor-bench-XXXXXX";
        path = mkdtemp(buffer) ? buffer : "";
        previous = fs::current_path();
        const std::string game = std::string(VEXMOOR_GAME_DIR) + "/Data";
        fs::create_directories(path + "/Data");
        for (const fs::directory_entry& entry : fs::directory_iterator(game))
            fs::create_symlink(entry.path(), fs::path(path) / "Data" / entry.path().filename());
        fs::current_path(path);
    }
    ~Folder()
    {
        std::error_code ec;
        fs::current_path(previous, ec);
        fs::remove_all(path, ec);
    }
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ThirtyEnemiesPursuing(benchmark::State& state)
{
    Folder folder;
    PSRand(29);
    auto* kernel = new CPKernel();
    auto* scripts = new CPScriptManager();
    auto* data = new CPGameData();
    data->Load();
    CPPtr<CPPhysics> physics = new CPPhysics();
    CPPtr<AI_Task> task = new AI_Task();
    auto* level = new CPLevel();
    if (!level->Load("level1") || !level->Start()) {
        state.SkipWithError("the demo level did not load");
        return;
    }
    // The AI's update is timed apart; the kernel runs the rest of the frame.
    kernel->SuspendTask(CPPtr<CPTask>(task.Get()));
    for (const char* kind : {"walker", "scav", "tankjr"}) task->PreloadEnemyModel(kind);

    // The car in the south-west; the enemies on a ring 40 to 70 away, on
    // free cells inside the field, the three kinds in turn.
    const Vector3 car{-40, -60, 0};
    CPGameObject& player = *level->GetPlayer();
    const Vector3 at{car.x, car.y, player.GetPosition().z};
    player.SetPosition(at);
    if (player.GetPhysicData() && player.GetPhysicData()->rigidBody) player.GetPhysicData()->rigidBody->SetPosition(at);
    player.UpdateTransform();
    const char* const kinds[3] = {"walker", "scav", "tankjr"};
    int placed = 0;
    for (int i = 0; placed < kEnemies && i < 1000; ++i) {
        const float angle = static_cast<float>(i) * 2.39996f, distance = 40 + static_cast<float>(i % 7) * 5;
        const float x = car.x + distance * std::cos(angle), y = car.y + distance * std::sin(angle);
        if (std::fabs(x) > 95 || std::fabs(y) > 95 || !task->IsCellFree(x, y)) continue;
        task->AddEnemy(kinds[placed % 3], x, y);
        AI_Entity& e = *task->registry->entities.back();
        e.canFire = false;
        e.melee = false;
        ++placed;
    }

    AI_WorkTimes& work = AI_WorkTimes::Get();
    double total = 0, slowest = 0, closing = 0;
    for (auto _ : state) {
        work = AI_WorkTimes{};
        work.on = true;
        float before = 0;
        for (const CPPtr<AI_Entity>& e : task->registry->entities)
            before += std::hypot(e->body->GetPosition().x - car.x, e->body->GetPosition().y - car.y);
        for (int frame = 0; frame < kFrames; ++frame) {
            g_frameTime = 1.0f / 60.0f;
            g_runningTime += g_frameTime;
            const auto start = std::chrono::steady_clock::now();
            task->Update();
            const double t = Seconds(start);
            total += t;
            slowest = std::max(slowest, t);
            kernel->RunPass();
        }
        work.on = false;
        float after = 0;
        for (const CPPtr<AI_Entity>& e : task->registry->entities)
            after += std::hypot(e->body->GetPosition().x - car.x, e->body->GetPosition().y - car.y);
        closing = (before - after) / static_cast<float>(task->registry->GetCount());
    }

    const double mean = total / kFrames;
    state.counters["ms_per_update"] = mean * 1e3;
    state.counters["of_goal"] = mean / kGoal;
    std::printf("AI_Task::Update with %d enemies pursuing (%zu left), %d frames: %.3f ms an update, %.2fx the "
                "goal of 1 ms (at most 1.0x); slowest %.3f ms; the enemies came %.1f units closer on average\n",
                placed, task->registry->GetCount(), kFrames, mean * 1e3, mean / kGoal, slowest * 1e3, closing);
    std::printf("shares of the update: avoidance %.0f%%, ray tests %.0f%%, path searches %.0f%%, the rest %.0f%%\n",
                100 * work.avoidance / total, 100 * work.rays / total, 100 * work.paths / total,
                100 * (total - work.avoidance - work.rays - work.paths) / total);

    level->Stop();
    delete level;
    task = nullptr;
    physics = nullptr;
    kernel->KillAllTasks();
    kernel->RunPass();
    CPManagedObject::CollectGarbage();
    delete kernel;
    delete scripts;
    delete data;
    CPManagedObject::CollectGarbage();
}

}  // namespace

BENCHMARK(BM_ThirtyEnemiesPursuing)->Unit(benchmark::kMillisecond)->Iterations(1);
