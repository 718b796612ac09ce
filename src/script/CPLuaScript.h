#pragma once
#include <deque>
#include <string>
#include <vector>

#include "core/CPTask.h"
#include "script/ScriptCommand.h"

struct lua_State;
struct luaL_Reg;

// One Lua script run as a kernel task: its own state, its main chunk as one
// coroutine resumed once per frame, and its command queue.
class CPLuaScript : public CPTask {
public:
    // Commands beyond this many waiting are dropped by the senders.
    static constexpr std::size_t kMaxQueuedCommands = 101;

    CPLuaScript();
    ~CPLuaScript() override;

    std::uint32_t GetObjectSize() override { return 152; }
    std::string GetTypeName() override { return "CPLuaScript-" + m_name; }
    bool Start() override;
    void Update() override;
    void Stop() override;
    int GetKind() override { return m_kind; }

    // Negative when the source cannot be read, else 0 (also for a source
    // that does not compile: it fails at its first resume).
    int Load(const std::string& name);
    // Loads the source from memory; Load reads the file and comes here.
    int LoadSource(const std::string& name, const std::string& source);
    void ReleaseAll();

    void SetKind(int kind) { m_kind = kind; }
    const std::string& GetName() const { return m_name; }
    // Data\Scripts\<name>.lua: where the source is read from, and the name
    // its error messages give.
    std::string GetFileName() const;
    bool IsFinished() const { return m_finished != 0; }

    // The queue: senders push at the front, the script reads from the back.
    bool PostCommand(ScriptCommand command);
    bool SetNextCommand();
    const ScriptCommand* GetCurrentCommand() const { return m_hasCurrent ? &m_commands.back() : nullptr; }
    std::size_t GetQueueSize() const { return m_commands.size(); }

    lua_State* GetState() const { return m_state; }

    // The tables of script functions every new state registers as globals,
    // in order, each ended by an empty row. The composition root installs
    // them; the host itself knows none of them.
    static void SetFunctionTables(std::vector<const luaL_Reg*> tables);
    // Registers the global function "Update", then the installed tables'
    // functions in table order, as globals of the state: what every new
    // script state holds beside the standard libraries.
    static void RegisterFunctions(lua_State* L);

private:
    void CreateState();
    void CloseState();

    int m_kind = 0;
    std::string m_name;
    lua_State* m_state = nullptr;
    lua_State* m_thread = nullptr;
    std::string m_source;
    std::uint8_t m_finished = 1;
    // The main chunk did not compile, or the coroutine has ended: resuming
    // it is an error, as resuming a dead coroutine is.
    bool m_dead = false;
    std::string m_deadReason;
    std::deque<ScriptCommand> m_commands;
    bool m_hasCurrent = false;
};

// The panic handler of every script state.
int ScriptPanic(lua_State* state);
