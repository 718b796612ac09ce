// One refresh of the in-game display as its script runs it every frame
// (UpdateGameInterface, UpdateTime, UpdateScore, UpdateScore2) on the
// shipped layout, from a real script resumed by the kernel, with ten
// targets and the checkpoint out of the camera's view, so that every arrow
// is placed: the mean and the median time a refresh takes (the script's
// resume included) against the goal of 0.25 ms, 1.5% of a 60 Hz frame, and
// the share of the frame it takes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPSettings.h"
#include "game/CPCamera.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "platform/system/Window.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "scene/CPModelLoader.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/EngineFunctions.h"
#include "ui/CPFontManager.h"
#include "ui/CPInterface.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kGoal = 0.015 * kFrame;  // 0.25 ms
constexpr int kBatches = 20;
constexpr int kRefreshesPerBatch = 250;

// The display's script as the game runs it, cut to the refresh.
const char* const kRefreshScript = R"(
local hud = nil
while true do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "add_object" then
      hud = StringToPointer(GetCurrentParams(globalObject))
    elseif command == "delete_object" and hud then
      Release(hud)
      hud = nil
    end
  end
  if hud then
    UpdateGameInterface(hud)
    UpdateTime(hud)
    UpdateScore(hud, 1234)
    UpdateScore2(hud, 7)
  end
  Update()
end)";

void BM_DisplayRefresh(benchmark::State& state)
{
    char previous[4096];
    if (!getcwd(previous, sizeof previous) || chdir(VEXMOOR_GAME_DIR) != 0) {
        state.SkipWithError("no game folder");
        return;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    screenWidth = 1024;
    screenHeight = 768;
    fullScreen = 0;
    statistic = 0;
    bloom = 0;
    plat::Window* window = plat::Window::Create("bench", screenWidth, screenHeight, true);
    auto kernel = std::make_unique<CPKernel>();
    kernel->SetWindow(window);
    new CPMaterialManager();
    CPPtr<CPRender> render = new CPRender();
    if (!window || !render->Start()) {
        state.SkipWithError("no renderer");
        return;
    }
    auto loader = std::make_unique<CPModelLoader>();
    auto fonts = std::make_unique<CPFontManager>();
    fonts->Load();
    auto data = std::make_unique<CPGameData>();
    data->Load();
    data->currentMission = 1;
    data->currentCar.weapons = {"hmgun2", "ssrlauncher", "firethrower"};
    data->currentCar.upgradeLevels = {3, 1, 0};
    data->currentCar.superWeapon = "super2";
    data->currentCar.superWeaponCount = 4;

    InstallScriptFunctions();
    auto scripts = std::make_unique<CPScriptManager>();
    CPPtr<CPLuaScript> script = new CPLuaScript();
    script->LoadSource("gamemenu", kRefreshScript);
    scripts->AddScript(script, {"interface"});

    double mean = 0, median = 0;
    {
        // The layout names its script: activated, the interface hands it
        // its handle.
        CPPtr<CPInterface> hud = new CPInterface();
        hud->Load("gamemenu", 0);
        hud->Activate(450);

        // The level: the camera looks far away, so the checkpoint and the ten
        // targets round the player are all out of its view.
        CPLevel level;
        level.camera = new CPCamera();
        level.camera->distance = 30;
        level.camera->target = {1000, 1000, 0};
        level.camera->Update();
        CPPtr<CPPlayer> player = new CPPlayer();
        player->SetPosition({0, 0, 0});
        player->weaponSlot = 0;
        player->fireMode = CPPlayer::FireModeOf("hmgun2");
        player->minesFitted = true;
        player->mineName = "mine1";
        player->mineRecord.capacity = 20;
        player->mineFill = 0.5f;
        level.SetPlayer(player);
        level.checkpoints.push_back({"1", 1, new CPGameObject("checkpoint")});
        level.checkpoints.front().object->SetPosition({0, 40, 0});
        level.nextCheckpoint = level.checkpoints.begin();
        level.currentCheckpoint = level.checkpoints.front().object;
        level.timeLeft = 125.7f;
        for (int i = 0; i < 10; ++i) {
            CPPtr<CPGameObject> target = new CPGameObject("target");
            const float a = 0.6f * static_cast<float>(i);
            target->SetPosition({50 * std::cos(a), 50 * std::sin(a), 0});
            level.Group(GroupTargetGroups, 0)->push_back(target);
        }

        kernel->RunPass();  // the script takes the handle
        g_frameTime = static_cast<float>(kFrame);
        std::vector<double> batches;
        for (auto _ : state) {
            batches.clear();
            for (int b = 0; b < kBatches; ++b) {
                const auto t0 = std::chrono::steady_clock::now();
                for (int i = 0; i < kRefreshesPerBatch; ++i) kernel->RunPass();
                batches.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                                  kRefreshesPerBatch);
            }
        }
        int shown = 0;
        for (int i = 1; i <= 10; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "arrow%d", i);
            if (CPWindow* arrow = hud->FindWindow(name); arrow && arrow->GetX() != 0) ++shown;
        }
        if (shown != 10 || !kernel->IsActive(script.Get())) state.SkipWithError("the refresh did not run whole");
        for (double t : batches) mean += t / static_cast<double>(batches.size());
        std::sort(batches.begin(), batches.end());
        median = batches.empty() ? 0 : batches[batches.size() / 2];

        hud->Deactivate();
        kernel->RunPass();  // the script gives its hold back
        kernel->KillAllTasks();
        kernel->RunPass();
        level.SetPlayer(nullptr);
        player = nullptr;
        hud = nullptr;
    }
    script = nullptr;
    scripts.reset();
    g_frameTime = 0;
    state.counters["mean_ms"] = mean * 1000;
    state.counters["of_goal"] = median / kGoal;
    std::printf("display refresh with 10 target arrows: %.4f ms mean, %.4f ms median = %.2f%% of a 60 Hz frame "
                "(%.2f of the goal of 1.5%%, 0.25 ms)\n",
                mean * 1000, median * 1000, 100 * median / kFrame, median / kGoal);

    fonts.reset();
    loader.reset();
    data.reset();
    render->Stop();
    render = nullptr;
    CPManagedObject::CollectGarbage();
    delete g_materialManager;
    CPManagedObject::CollectGarbage();
    kernel.reset();
    if (chdir(previous) != 0) state.SkipWithError("cannot go back");
}

}  // namespace

BENCHMARK(BM_DisplayRefresh)->Unit(benchmark::kMillisecond)->Iterations(1);
