#pragma once
#include <string>
#include <vector>

#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "script/CPLuaScript.h"

// Owns every script of the game, filed by name and by category; the one
// way the program talks to scripts.
class CPScriptManager {
public:
    CPScriptManager();
    virtual ~CPScriptManager();
    CPScriptManager(const CPScriptManager&) = delete;
    CPScriptManager& operator=(const CPScriptManager&) = delete;

    bool LoadScriptList();
    // Reads a list in the list file's form from memory.
    bool LoadScriptList(const char* text, std::size_t size);
    CPPtr<CPLuaScript> GetScript(const std::string& name);
    void SendCommandByName(const std::string& name, const std::string& command, const std::string& params);
    void SendCommandByCategory(const std::string& category, const std::string& command,
                               const std::string& params);
    void SendCommandByObject(CPPtr<CPLuaScript> script, const std::string& command, const std::string& params);

    // Files an already loaded script (tests and the list load).
    void AddScript(const CPPtr<CPLuaScript>& script, const std::vector<std::string>& categories);


private:
    static ScriptCommand MakeCommand(const std::string& command, const std::string& params);
    static void Post(CPLuaScript* script, const ScriptCommand& command);

    CPStringMap<CPPtr<CPLuaScript>> m_byName{100};
    CPStringMap<std::vector<CPPtr<CPLuaScript>>> m_byCategory{100};

    static CPScriptManager* s_instance;
    friend CPScriptManager* GetScriptManager();
};

// The script manager while it exists.
inline CPScriptManager* GetScriptManager()
{
    return CPScriptManager::s_instance;
}
