#include "script/CPLuaScript.h"

#include <lua.hpp>

#include <chrono>
#include <cmath>
#include <utility>

#include "core/CPLog.h"
#include "files/CPFileReader.h"
#include "platform/system/QuitSignal.h"
#include "script/ScriptHandles.h"

namespace {

// The script-global Update: hand the frame back, with 7 as the sign that
// the script wants the next one.
int HostUpdate(lua_State* L)
{
    lua_pushnumber(L, 7);
    return lua_yield(L, 1);
}

// A resume whose own code runs longer than this without handing back the
// frame is taken for a script that never yields, and fails.
constexpr double kMaxResumeSeconds = 5.0;
// A pause this long between two looks at the clock was spent in the engine
// (loading a level, say), not in the script's own code, and does not count.
constexpr double kEngineCallSeconds = 0.05;
// A quit asked for while a resume runs ends it once it has run this long
// (short resumes, such as the release at shutdown, finish as usual).
constexpr double kQuitGraceSeconds = 0.25;
// How often the hook looks at the clock, in virtual machine instructions.
constexpr int kHookInstructions = 10000;

using Clock = std::chrono::steady_clock;

struct ResumeTime {
    Clock::time_point start;
    Clock::time_point lastLook;
    double scriptSeconds = 0;
};
// The resume under way. Scripts run on the main thread; a resume inside
// another (a release while a script runs) keeps its own.
ResumeTime g_resume;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void WatchHook(lua_State* L, lua_Debug* where)
{
    const Clock::time_point now = Clock::now();
    const double sinceLastLook = Seconds(now - g_resume.lastLook);
    g_resume.lastLook = now;
    if (sinceLastLook < kEngineCallSeconds) g_resume.scriptSeconds += sinceLastLook;
    const bool tooLong = g_resume.scriptSeconds > kMaxResumeSeconds;
    if (!tooLong && !(Seconds(now - g_resume.start) > kQuitGraceSeconds && plat::QuitRequested())) {
        // A coroutine stopped in an earlier frame still counts single steps.
        if (lua_gethookcount(L) != kHookInstructions) lua_sethook(L, WatchHook, LUA_MASKCOUNT, kHookInstructions);
        return;
    }
    // Every further instruction fails too, so that no pcall can catch its
    // way back into the loop.
    lua_sethook(L, WatchHook, LUA_MASKCOUNT, 1);
    // Named as any run-time error is: the script and the line it was on.
    lua_getinfo(L, "Sl", where);
    lua_pushfstring(L, "%s:%d: ", where->short_src, where->currentline);
    if (tooLong) lua_pushfstring(L, "ran %d seconds without yielding the frame; stopped", static_cast<int>(kMaxResumeSeconds));
    else lua_pushstring(L, "stopped by a quit request while it ran");
    lua_concat(L, 2);
    lua_error(L);
}

// Scopes one resume for the hook.
class ResumeWatch {
public:
    explicit ResumeWatch(lua_State* thread) : m_outer(g_resume)
    {
        g_resume = ResumeTime{};
        g_resume.start = g_resume.lastLook = Clock::now();
        lua_sethook(thread, WatchHook, LUA_MASKCOUNT, kHookInstructions);
    }
    ~ResumeWatch() { g_resume = m_outer; }
    ResumeWatch(const ResumeWatch&) = delete;
    ResumeWatch& operator=(const ResumeWatch&) = delete;

private:
    ResumeTime m_outer;
};

void RegisterTable(lua_State* L, const luaL_Reg* rows)
{
    for (; rows && rows->name; ++rows) {
        lua_pushcfunction(L, rows->func);
        lua_setglobal(L, rows->name);
    }
}

std::vector<const luaL_Reg*>& FunctionTables()
{
    static std::vector<const luaL_Reg*> tables;
    return tables;
}

}  // namespace

void CPLuaScript::SetFunctionTables(std::vector<const luaL_Reg*> tables)
{
    FunctionTables() = std::move(tables);
}

void CPLuaScript::RegisterFunctions(lua_State* L)
{
    lua_pushcfunction(L, HostUpdate);
    lua_setglobal(L, "Update");
    for (const luaL_Reg* table : FunctionTables()) RegisterTable(L, table);
}

CPLuaScript::CPLuaScript() = default;

CPLuaScript::~CPLuaScript()
{
    CloseState();
}

void CPLuaScript::CloseState()
{
    if (m_state) lua_close(m_state);
    m_state = nullptr;
    m_thread = nullptr;
}

void CPLuaScript::CreateState()
{
    m_state = luaL_newstate();
    if (!m_state) return;
    // Base (with the coroutine functions), io with os, string, math, table;
    // no debug library and no loading of native modules.
    const lua_CFunction libraries[] = {luaopen_base, luaopen_io, luaopen_os, luaopen_string,
                                       luaopen_math, luaopen_table};
    for (lua_CFunction open : libraries) {
        lua_pushcfunction(m_state, open);
        lua_call(m_state, 0, 0);
    }
    lua_atpanic(m_state, ScriptPanic);
    RegisterFunctions(m_state);

    m_thread = lua_newthread(m_state);
    // Anchored in the registry so that the collector keeps it.
    luaL_ref(m_state, LUA_REGISTRYINDEX);
}

std::string CPLuaScript::GetFileName() const
{
    return "Data\\Scripts\\" + m_name + ".lua";
}

int CPLuaScript::Load(const std::string& name)
{
    m_name = name;
    CPFileReader reader(GetFileName(), false);
    if (reader.Load() != 0) return -1;
    return LoadSource(name, std::string(reinterpret_cast<const char*>(reader.GetData()), reader.GetDataSize()));
}

int CPLuaScript::LoadSource(const std::string& name, const std::string& source)
{
    m_name = name;
    m_source = source;
    CloseState();
    m_dead = false;
    m_deadReason.clear();
    CreateState();
    if (!m_thread) {
        m_dead = true;
        m_deadReason = GetFileName() + ": cannot create the script state";
        return 0;
    }
    // Named after its file, so that every error message names the file
    // ("Data\\Scripts\\main.lua:12: ...").
    const std::string chunkName = "@" + GetFileName();
    if (luaL_loadbuffer(m_thread, m_source.data(), m_source.size(), chunkName.c_str()) != 0) {
        // Filed all the same; it fails at its first resume.
        const char* message = lua_tostring(m_thread, -1);
        m_deadReason = message ? message : GetFileName() + ": cannot load the script";
        lua_settop(m_thread, 0);
        m_dead = true;
    }
    PushHandle(m_state, this);
    lua_setglobal(m_state, "globalObject");
    return 0;
}

bool CPLuaScript::Start()
{
    if (m_running) return false;
    m_finished = 0;
    m_kill = 0;
    m_running = 1;
    return true;
}

void CPLuaScript::Update()
{
    if (m_finished || !m_thread) return;

    if (m_dead) {
        const std::string reason =
            m_deadReason.empty() ? GetFileName() + ": cannot resume dead coroutine" : m_deadReason;
        GetLog()->Write(0, "\nScript Error!\n%s\n", reason.c_str());
        m_kill = 1;
        m_finished = 1;
        return;
    }

    int status;
    {
        ResumeWatch watch(m_thread);
        status = lua_resume(m_thread, 0);
    }
    if (status != 0 && status != LUA_YIELD) {
        // Lua 5.1 leaves the error object on top of the thread's stack.
        if (lua_gettop(m_thread) > 0 && lua_isstring(m_thread, -1)) {
            GetLog()->Write(0, "\nScript Error!\n%s\n", lua_tostring(m_thread, -1));
            m_kill = 1;
        }
        m_finished = 1;
        m_dead = true;
        lua_settop(m_thread, 0);
        return;
    }
    // Yielded or returned alike, 7 asks for the next frame. A chunk that
    // returned it is over all the same: its next resume fails and kills it.
    bool again = false;
    if (lua_gettop(m_thread) >= 1 && lua_type(m_thread, 1) == LUA_TNUMBER)
        again = std::trunc(lua_tonumber(m_thread, 1)) == 7.0;
    if (status == 0) m_dead = true;
    // Yielded values must not become the results of the next resume.
    lua_settop(m_thread, 0);
    if (!again) m_finished = 1;
}

void CPLuaScript::Stop()
{
    m_kill = 1;
    m_running = 0;
}

bool CPLuaScript::PostCommand(ScriptCommand command)
{
    if (!m_running || m_commands.size() >= kMaxQueuedCommands) return false;
    m_commands.push_front(std::move(command));
    return true;
}

bool CPLuaScript::SetNextCommand()
{
    if (m_commands.empty()) return false;
    if (m_hasCurrent) m_commands.pop_back();
    m_hasCurrent = !m_commands.empty();
    return m_hasCurrent;
}

void CPLuaScript::ReleaseAll()
{
    m_commands.push_front(ScriptCommand{"release_all", {}});
    if (m_thread) Update();
}

int ScriptPanic(lua_State* state)
{
    const char* message = lua_tostring(state, -1);
    GetLog()->Write(0, "\nScript Error!\n%s\n", message ? message : "");
    return 0;
}
