// Script host costs against a bare Lua coroutine doing the same work with a
// plain queue of its own, in the same run: 100 commands posted by name and
// read back by the script in one frame, and resuming an idle script. Each
// repetition alternates the two and takes their processor time; the last
// prints the median of the repetitions' ratios (above 1: the engine takes
// that many times as long) against the goal of at most 2x. The reader
// script must still be running, having read every command posted, at the
// end.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "core/CPKernel.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/EngineFunctions.h"

namespace {

using bench::Median;
using bench::ThreadSeconds;

constexpr int kCommands = 100;
constexpr int kRepetitions = 9;
// The host's routing, queue and resume watch may take as long again as the
// bare work, no more.
constexpr double kGoal = 2.0;

// A reader that counts what it reads, so the host can tell that every
// command was read.
const char* const kReader = R"(
    read = 0
    while true do
      while SetNextCommand(globalObject) do
        local c = GetCurrentCommand(globalObject)
        local a, b = GetCurrentParams(globalObject)
        read = read + 1
      end
      Update()
    end)";

const char* const kIdle = "while true do Update() end";

double ReadCount(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "read");
    const double n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return n;
}

// The engine's way: a script of the manager, run by the kernel, with the
// engine's script functions installed as the program installs them.
struct Host {
    CPKernel kernel;
    CPScriptManager manager;
    Host() { InstallScriptFunctions(); }
    CPPtr<CPLuaScript> Add(const char* name, const char* source)
    {
        CPPtr<CPLuaScript> script = new CPLuaScript();
        script->LoadSource(name, source);
        manager.AddScript(script, {"listeners"});
        kernel.AddTask(script);
        return script;
    }
};

// The reference: one Lua state and coroutine, the three reading functions
// over a deque of commands whose parameters are split at ",", and an
// Update that yields 7.
class BareLua {
public:
    explicit BareLua(const char* source)
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        Register("SetNextCommand", &BareLua::SetNext);
        Register("GetCurrentCommand", &BareLua::Current);
        Register("GetCurrentParams", &BareLua::Params);
        lua_pushcfunction(L, &BareLua::Update);
        lua_setfield(L, LUA_GLOBALSINDEX, "Update");
        thread = lua_newthread(L);
        lua_setfield(L, LUA_REGISTRYINDEX, "bench_thread");
        if (luaL_loadstring(thread, source) != 0) ok = false;
    }
    ~BareLua() { lua_close(L); }
    BareLua(const BareLua&) = delete;
    BareLua& operator=(const BareLua&) = delete;

    void Post(const std::string& name, const std::string& params)
    {
        Command c{name, {}};
        for (std::size_t from = 0;;) {
            const std::size_t comma = params.find(',', from);
            c.params.push_back(params.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        queue.push_front(std::move(c));
    }
    void Resume()
    {
        if (!ok) return;
        const int status = lua_resume(thread, 0);
        if (status != LUA_YIELD) ok = false;
        lua_settop(thread, 0);
    }

    lua_State* L = nullptr;
    lua_State* thread = nullptr;
    bool ok = true;

private:
    struct Command {
        std::string name;
        std::vector<std::string> params;
    };

    void Register(const char* name, lua_CFunction f)
    {
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, f, 1);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
    static BareLua& Self(lua_State* L) { return *static_cast<BareLua*>(lua_touserdata(L, lua_upvalueindex(1))); }
    static int SetNext(lua_State* L)
    {
        BareLua& self = Self(L);
        if (self.hasCurrent) self.queue.pop_back();
        self.hasCurrent = !self.queue.empty();
        lua_pushboolean(L, self.hasCurrent);
        return 1;
    }
    static int Current(lua_State* L)
    {
        BareLua& self = Self(L);
        if (!self.hasCurrent) return 0;
        lua_pushstring(L, self.queue.back().name.c_str());
        return 1;
    }
    static int Params(lua_State* L)
    {
        BareLua& self = Self(L);
        if (!self.hasCurrent) return 0;
        const std::vector<std::string>& params = self.queue.back().params;
        for (const std::string& p : params) lua_pushlstring(L, p.data(), p.size());
        return static_cast<int>(params.size());
    }
    static int Update(lua_State* L)
    {
        lua_pushnumber(L, 7);
        return lua_yield(L, 1);
    }

    std::deque<Command> queue;
    bool hasCurrent = false;
};

std::vector<double> g_commandRatios, g_commandEngineUs, g_commandBareUs;

// One frame each way: 100 commands posted by name, then the reader resumed.
void BM_CommandsAgainstBareLua(benchmark::State& state)
{
    Host host;
    CPPtr<CPLuaScript> reader = host.Add("reader", kReader);
    BareLua bare(kReader);
    double engine = 0, reference = 0;
    for (auto _ : state) {
        double t0 = ThreadSeconds();
        for (int i = 0; i < kCommands; ++i) host.manager.SendCommandByName("reader", "key_action", "fire,1");
        host.kernel.RunPass();
        double t1 = ThreadSeconds();
        engine += t1 - t0;
        t0 = ThreadSeconds();
        for (int i = 0; i < kCommands; ++i) bare.Post("key_action", "fire,1");
        bare.Resume();
        t1 = ThreadSeconds();
        reference += t1 - t0;
    }
    const double posted = static_cast<double>(state.iterations()) * kCommands;
    if (reader->IsFinished()) {
        state.SkipWithError("the reader script ended: the commands were thrown away");
        return;
    }
    if (ReadCount(reader->GetState()) != posted || !bare.ok || ReadCount(bare.L) != posted) {
        state.SkipWithError("a reader did not read every command posted");
        return;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(posted));
    if (reference > 0) g_commandRatios.push_back(engine / reference);
    const double frames = static_cast<double>(state.iterations());
    g_commandEngineUs.push_back(engine * 1e6 / frames);
    g_commandBareUs.push_back(reference * 1e6 / frames);
    const double median = Median(g_commandRatios);
    state.counters["engine/bare time"] = median;
    if (g_commandRatios.size() == kRepetitions)
        std::printf("100 commands routed and read, engine/bare Lua time, median of %zu runs: %.2fx (goal at most "
                    "%.1fx: %s; a frame: engine %.1f us, bare %.1f us; the reader read all %.0f and runs on)\n",
                    g_commandRatios.size(), median, kGoal, median <= kGoal ? "met" : "missed",
                    Median(g_commandEngineUs), Median(g_commandBareUs), posted);
}
BENCHMARK(BM_CommandsAgainstBareLua)->Iterations(2000)->Repetitions(kRepetitions);

std::vector<double> g_idleRatios, g_idleEngineNs, g_idleBareNs;

// An idle script resumed once each way.
void BM_IdleResumeAgainstBareLua(benchmark::State& state)
{
    Host host;
    CPPtr<CPLuaScript> idle = host.Add("idle", kIdle);
    BareLua bare(kIdle);
    double engine = 0, reference = 0;
    for (auto _ : state) {
        // A hundred resumes each between two readings of the clock, which
        // costs about as much as one resume.
        double t0 = ThreadSeconds();
        for (int i = 0; i < 100; ++i) idle->Update();
        double t1 = ThreadSeconds();
        engine += t1 - t0;
        t0 = ThreadSeconds();
        for (int i = 0; i < 100; ++i) bare.Resume();
        t1 = ThreadSeconds();
        reference += t1 - t0;
    }
    if (idle->IsFinished() || !bare.ok) {
        state.SkipWithError("an idle script ended");
        return;
    }
    if (reference > 0) g_idleRatios.push_back(engine / reference);
    const double resumes = static_cast<double>(state.iterations()) * 100;
    g_idleEngineNs.push_back(engine * 1e9 / resumes);
    g_idleBareNs.push_back(reference * 1e9 / resumes);
    const double median = Median(g_idleRatios);
    state.counters["engine/bare time"] = median;
    if (g_idleRatios.size() == kRepetitions)
        std::printf("idle resume, engine/bare Lua time, median of %zu runs: %.2fx (goal at most %.1fx: %s; engine "
                    "%.0f ns, bare %.0f ns)\n",
                    g_idleRatios.size(), median, kGoal, median <= kGoal ? "met" : "missed", Median(g_idleEngineNs),
                    Median(g_idleBareNs));
}
BENCHMARK(BM_IdleResumeAgainstBareLua)->Iterations(2000)->Repetitions(kRepetitions);

}  // namespace
