// Script host costs: routing and reading commands, and resuming an idle script.
#include <benchmark/benchmark.h>

#include "core/CPApplication.h"
#include "core/CPKernel.h"
#include "script/CPScriptManager.h"

namespace {

struct Host {
    CPKernel kernel;
    CPScriptManager manager;
    CPPtr<CPLuaScript> Add(const char* name, const char* source)
    {
        CPPtr<CPLuaScript> script = new CPLuaScript();
        script->LoadSource(name, source);
        manager.AddScript(script, {"listeners"});
        kernel.AddTask(script);
        return script;
    }
};

// 100 commands posted by name and read back by the script in one frame.
void BM_CommandsRoutedAndRead(benchmark::State& state)
{
    Host host;
    host.Add("reader", R"(
        while true do
          while SetNextCommand(globalObject) do
            local c = GetCurrentCommand(globalObject)
            local a, b = GetCurrentParams(globalObject)
          end
          Update()
        end)");
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) host.manager.SendCommandByName("reader", "key_action", "fire,1");
        host.kernel.RunPass();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CommandsRoutedAndRead);

void BM_IdleResume(benchmark::State& state)
{
    Host host;
    CPPtr<CPLuaScript> idle = host.Add("idle", "while true do Update() end");
    for (auto _ : state) idle->Update();
}
BENCHMARK(BM_IdleResume);

}  // namespace
