/*
 * Runs Lua scripts as kernel tasks and checks the script manager that routes commands to them.
 * Each test gets a fresh kernel and manager. Make loads the source, files the script with the
 * manager under its categories and, unless told otherwise, adds it to the kernel. Passes runs
 * kernel passes, each resuming every live script once, and Global reads a Lua global back as text.
 * The tests cover what yields and returns do, which libraries exist, command queues by name,
 * category and object, the queue limit, handle strings, bad arguments, loading a script list, and
 * a waiting window close stopping a busy resume.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <lua.hpp>

#include <chrono>
#include <string>

#include "core/CPApplication.h"
#include "core/CPKernel.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/ScriptHandles.h"
#include "Sound/CPMusic.h"
#include "support/ScratchDir.h"
#include "support/CommandLogScript.h"

namespace {

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appActive = 1;
        kernel = new CPKernel();
        manager = new CPScriptManager();
    }
    // The manager is deleted while the kernel still exists; deleting a manager resumes waiting
    // scripts with "release_all", as ReleaseAllResumesWaitingScriptsOnce shows.
    void TearDown() override
    {
        delete manager;
        delete kernel;
        CPManagedObject::CollectGarbage();
    }

    // LoadSource returns 0 even for a syntax error, so Make expects 0 for every source. With start
    // false the script is filed but never runs, which the queue test needs.
    CPPtr<CPLuaScript> Make(const std::string& name, const std::string& source,
                            const std::vector<std::string>& categories = {}, bool start = true)
    {
        CPPtr<CPLuaScript> script = new CPLuaScript();
        EXPECT_EQ(script->LoadSource(name, source), 0);
        manager->AddScript(script, categories);
        if (start) {
            EXPECT_TRUE(kernel->AddTask(script));
        }
        return script;
    }

    // lua_tostring also turns numbers into text, so n = 5 reads "5". A nil reads "nil", and any
    // other value that has no text form reads as its type name, such as "function".
    static std::string Global(const CPPtr<CPLuaScript>& script, const char* name)
    {
        lua_State* L = script->GetState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : (lua_isnil(L, -1) ? "nil" : lua_typename(L, lua_type(L, -1)));
        lua_pop(L, 1);
        return value;
    }

    void Passes(int n)
    {
        for (int i = 0; i < n; ++i) kernel->RunPass();
    }

    CPKernel* kernel = nullptr;
    CPScriptManager* manager = nullptr;
};

TEST_F(ScriptTest, ResumedOncePerFrameUntilItEnds)
{
    struct Case {
        const char* source;
        int framesRun;    // value of n after many passes
        bool killed;
    };
    // n records how far a script got. A value below 5 shows which yield or return ended it, and
    // killed says whether the kernel removed the task rather than leaving it listed.
    const Case cases[] = {
        {"n = 0 while true do n = n + 1 Update() end", 5, false},
        {"n = 0 n = n + 1", 1, false},                                   // never waits: finished
        {"n = 0 n = n + 1 Update() n = n + 1 return", 2, false},          // returns
        {"n = 0 n = n + 1 Update() n = n + 1 error('boom')", 2, true},    // error: killed
        {"n = 0 n = n + 1 coroutine.yield(7.9) n = n + 1 coroutine.yield('7') n = n + 1", 2, false},
        {"n = 0 n = n + 1 coroutine.yield(8) n = n + 1", 1, false},
        // Returning 7 reads as "once more": the next resume meets the ended
        // coroutine, and the script is killed rather than left listed.
        {"n = 0 n = n + 1 Update() n = n + 1 return 7", 2, true},
        {"n = 0 n = n + 1 return 7.5", 1, true},
        {"n = 0 n = n + 1 return 6", 1, false},
    };
    for (const Case& c : cases) {
        CPPtr<CPLuaScript> script = Make("s", c.source);
        Passes(5);
        EXPECT_EQ(Global(script, "n"), std::to_string(c.framesRun)) << c.source;
        // Only the endless loop may still be running after five passes; every other case must have
        // finished.
        EXPECT_TRUE(script->IsFinished() || c.framesRun == 5) << c.source;
        EXPECT_EQ(kernel->IsActive(script.Get()), !c.killed) << c.source;
        // One more pass after KillAllTasks lets the kernel drop the killed tasks before the next
        // case makes another script called "s".
        kernel->KillAllTasks();
        kernel->RunPass();
    }
}

TEST_F(ScriptTest, SyntaxErrorIsFiledAndKilledAtFirstResume)
{
    // The broken source still loads and stays filed under its name; it is ended at its first
    // resume.
    CPPtr<CPLuaScript> script = Make("broken", "this is not lua (");
    Passes(2);
    EXPECT_FALSE(kernel->IsActive(script.Get()));
    EXPECT_EQ(manager->GetScript("broken"), script);
}

TEST_F(ScriptTest, StandardLibrariesWithoutDebugOrModules)
{
    // Builds one comma-joined string: the main libraries exist, debug and require are absent, and
    // the globals globalObject and Update are provided.
    CPPtr<CPLuaScript> script = Make("libs",
        "r = tostring(coroutine ~= nil and table ~= nil and io ~= nil and os ~= nil and string ~= nil "
        "and math ~= nil) .. ',' .. tostring(debug) .. ',' .. tostring(require) .. ',' .. "
        "tostring(globalObject ~= nil) .. ',' .. type(Update)");
    Passes(1);
    EXPECT_EQ(Global(script, "r"), "true,nil,nil,true,function");
}


TEST_F(ScriptTest, CommandsByNameCategoryAndObjectFirstInFirstOut)
{
    // Script a is filed under two categories. Script b is filed twice under "both", so one
    // category send reaches b twice.
    CPPtr<CPLuaScript> a = Make("a", kCommandLogScript, {"interface", "both"});
    CPPtr<CPLuaScript> b = Make("b", kCommandLogScript, {"both", "both"});
    manager->SendCommandByName("a", "one", "1,2");
    manager->SendCommandByName("a", "two", "");
    manager->SendCommandByCategory("both", "cat", "x");
    // Quoted fields keep their commas, a doubled quote becomes one, an empty field stays empty,
    // and the spaces around z are trimmed. An empty parameter string gives no parameters, as
    // "two()" shows.
    manager->SendCommandByObject(a, "obj", "\"a,b\", \"say \"\"hi\"\"\",,  z  ");
    // A command for a name nobody has is dropped without error.
    manager->SendCommandByName("nobody", "lost", "");
    Passes(1);
    EXPECT_EQ(Global(a, "log"), "one(1|2);two();cat(x);obj(a,b|say \"hi\"||z);");
    EXPECT_EQ(Global(b, "log"), "cat(x);cat(x);");  // listed twice under one category
}

TEST_F(ScriptTest, SelfSentCommandIsReadInTheSameFrame)
{
    // A command the script sends to itself is queued at once, so the same resume reads it.
    CPPtr<CPLuaScript> s = Make("self", R"(
        log = ''
        SendCommandByObject(globalObject, 'ping', '1')
        while SetNextCommand(globalObject) do log = log .. GetCurrentCommand(globalObject) end
        Update())");
    Passes(1);
    EXPECT_EQ(Global(s, "log"), "ping");
}

TEST_F(ScriptTest, QueueHoldsAtMost101AndDropsForScriptsNotRunning)
{
    CPPtr<CPLuaScript> idle = Make("idle", "while true do Update() end");
    // 150 sends leave 101 queued, and the oldest are kept: the first one read is "0".
    for (int i = 0; i < 150; ++i) manager->SendCommandByName("idle", "c", std::to_string(i));
    EXPECT_EQ(idle->GetQueueSize(), 101u);
    ASSERT_TRUE(idle->SetNextCommand());
    EXPECT_EQ(idle->GetCurrentCommand()->params.at(0), "0");
    ASSERT_TRUE(idle->SetNextCommand());  // the first is consumed: one place is free
    // The size is back at 101 after one more send, so the two SetNextCommand calls freed exactly
    // one place.
    manager->SendCommandByName("idle", "c", "again");
    EXPECT_EQ(idle->GetQueueSize(), 101u);

    // A script that is not running takes no commands at all.
    CPPtr<CPLuaScript> stopped = Make("stopped", kCommandLogScript, {}, false);
    manager->SendCommandByName("stopped", "c", "");
    EXPECT_EQ(stopped->GetQueueSize(), 0u);
}

TEST_F(ScriptTest, SetNextCommandTrueThenFalse)
{
    // With one command queued, the first SetNextCommand gives true and the second false; after
    // false, GetCurrentCommand returns no values at all.
    CPPtr<CPLuaScript> s = Make("q", "r = tostring(SetNextCommand(globalObject)) .. "
                                     "tostring(SetNextCommand(globalObject)) .. "
                                     "select('#', GetCurrentCommand(globalObject)) Update()");
    manager->SendCommandByName("q", "only", "");
    Passes(1);
    EXPECT_EQ(Global(s, "r"), "truefalse0");
}

TEST_F(ScriptTest, ReleaseAllResumesWaitingScriptsOnce)
{
    const char* waiter = R"(
        got = 'none'
        while true do
          while SetNextCommand(globalObject) do got = GetCurrentCommand(globalObject) end
          Update()
        end)";
    CPPtr<CPLuaScript> waiting = Make("waiting", waiter);
    CPPtr<CPLuaScript> finished = Make("finished", "got = 'done'");
    Passes(1);
    // Deleting the manager resumes the waiting script once with "release_all"; the finished script
    // is not resumed, so its "done" stays.
    delete manager;
    manager = new CPScriptManager();
    EXPECT_EQ(Global(waiting, "got"), "release_all");
    EXPECT_EQ(Global(finished, "got"), "done");
}

TEST_F(ScriptTest, HandlesRoundTripAtFullWidth)
{
    // globalObject is the script itself: its handle text must convert back to the same object.
    CPPtr<CPLuaScript> s = Make("h", "t = PointerToString(globalObject) "
                                     "same = tostring(StringToPointer(t) == globalObject)");
    Passes(1);
    EXPECT_EQ(Global(s, "same"), "true");
    EXPECT_EQ(Global(s, "t"), HandleToString(static_cast<CPManagedObject*>(s.Get())));
    // Handles are written in decimal at full pointer width. Leading spaces and a minus sign are
    // read back, so "  -2" gives the pointer value -2.
    EXPECT_EQ(HandleToString(reinterpret_cast<void*>(0x7fff12345678)), "140733498807928");
    EXPECT_EQ(StringToHandle("  -2"), reinterpret_cast<void*>(-2));
}

TEST_F(ScriptTest, BadArgumentsGiveEmptyResults)
{
    // A nil, a stale handle or a table all give false or no values rather than an error. ToInt
    // truncates -2.7 to -2 and reads 'x' as 0, and splitting an empty string gives no fields.
    // Calls with the stale handle must not stop the script.
    CPPtr<CPLuaScript> s = Make("bad", R"(
        stale = StringToPointer('12345678')
        r = tostring(SetNextCommand(nil)) .. tostring(SetNextCommand(stale)) ..
            tostring(SetNextCommand({})) .. select('#', GetCurrentCommand(stale)) ..
            select('#', GetCurrentParams(nil)) .. ToInt(-2.7) .. ToInt('x') ..
            select('#', SplitString('', ','))
        AddRef(stale) Release(nil) Release(stale) SendCommandByObject(stale, 'x', '')
        ok = 'yes'
        Update())");
    Passes(1);
    EXPECT_EQ(Global(s, "r"), "falsefalsefalse00-200");
    EXPECT_EQ(Global(s, "ok"), "yes");
    EXPECT_TRUE(kernel->IsActive(s.Get()));
}

TEST_F(ScriptTest, MissingRequiredTextEndsOnlyTheCallingScript)
{
    // A nil where text is required raises a Lua error: only this script ends, before it sets
    // after, while the other runs all three passes.
    CPPtr<CPLuaScript> bad = Make("bad", "SendCommandByName(nil, 'x', '') after = 1");
    CPPtr<CPLuaScript> good = Make("good", "while true do n = (n or 0) + 1 Update() end");
    Passes(3);
    EXPECT_FALSE(kernel->IsActive(bad.Get()));
    EXPECT_EQ(Global(bad, "after"), "nil");
    EXPECT_EQ(Global(good, "n"), "3");
}

TEST_F(ScriptTest, SplitStringAndCheckString)
{
    // Quotes keep "b;c" together, the spaces around fields are dropped, and the empty field
    // between ";;" is kept.
    CPPtr<CPLuaScript> s = Make("split", R"(
        r = table.concat({SplitString('a; "b;c" ;;d', ';')}, '|')
        c = CheckString('x', 1, 'last'))");
    Passes(1);
    EXPECT_EQ(Global(s, "r"), "a|b;c||d");
    EXPECT_EQ(Global(s, "c"), "last");
}

TEST_F(ScriptTest, PlayMusicAsksTheMusicTaskForALoopingTrack)
{
    // The music object must exist before the script calls PlayMusic. The table argument is ignored
    // without an error, and the string starts that track fading in.
    CPPtr<CPMusic> music = new CPMusic();
    CPPtr<CPLuaScript> s = Make("music", "PlayMusic({}) PlayMusic('theme.ogg') ok = 'yes'");
    Passes(1);
    EXPECT_EQ(Global(s, "ok"), "yes");
    EXPECT_EQ(music->GetCurrentTrack(), "theme.ogg");
    EXPECT_TRUE(music->IsFadingIn());
}

TEST_F(ScriptTest, ScriptListFilesByLowerCaseNameAndCategory)
{
    ScratchDir dir;
    // A "//" line is skipped. Names are lower-cased, and the sources are found whatever their case
    // (MAIN.lua, Menu.lua). Menu's categories "Interface" and "interface" both become "interface",
    // so a send to that category reaches it twice. Loading stops at "gone", which has no source,
    // so "after" is never filed.
    dir.Write("Data/Scripts/list.dat",
              "// the scripts\nMain t_system\nmenu t_interface Interface \"Action_Listener\" interface\n"
              "gone t_level\nafter t_level\n");
    dir.Write("Data/Scripts/MAIN.lua", "n = 1");
    dir.Write("Data/Scripts/Menu.lua", kCommandLogScript);
    EXPECT_FALSE(manager->LoadScriptList());  // "gone" has no source: the list ends there
    ASSERT_TRUE(manager->GetScript("main"));
    EXPECT_FALSE(manager->GetScript("Main"));
    EXPECT_FALSE(manager->GetScript("after"));
    CPPtr<CPLuaScript> menu = manager->GetScript("menu");
    ASSERT_TRUE(menu);
    // t_interface gives kind 2 and t_system kind 3.
    EXPECT_EQ(menu->GetKind(), 2);
    EXPECT_EQ(manager->GetScript("main")->GetKind(), 3);
    ASSERT_TRUE(kernel->AddTask(menu));
    manager->SendCommandByCategory("interface", "key", "65");
    manager->SendCommandByCategory("action_listener", "a", "");
    Passes(1);
    EXPECT_EQ(Global(menu, "log"), "key(65);key(65);a();");
}

}  // namespace

namespace {

// The window's close waiting in the window system's queue stops a script
// that is busy in one resume, well before the time limit, and stays queued
// for the main loop; a script that yields is not touched by it.
TEST_F(ScriptTest, AWaitingCloseStopsABusyResumeAndStaysQueued)
{
    // The quit event is pushed before either script runs, so it is already waiting during the busy
    // resume.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    CPPtr<CPLuaScript> polite = Make("polite", "while true do Update() end");
    CPPtr<CPLuaScript> busy = Make("busy", "while true do end");
    const auto start = std::chrono::steady_clock::now();
    // Update is called directly rather than through a kernel pass, so the time measured is one
    // resume alone.
    busy->Update();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(busy->IsFinished());
    EXPECT_TRUE(busy->IsKilled());
    EXPECT_LT(seconds, 4.0);  // the limit is 5 seconds
    polite->Update();
    EXPECT_FALSE(polite->IsFinished());
    // Peeking leaves the event queued, and exactly one quit must still be there for the main loop.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
