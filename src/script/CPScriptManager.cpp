/*
 * Keeps every script filed by name and by category. The list load creates each script, loads it
 * and files it through AddScript. The Send methods turn command text into a ScriptCommand and post
 * it to the chosen scripts. The manager constructed last is the one GetScriptManager returns,
 * until it is destroyed.
 */
#include "script/CPScriptManager.h"

#include "core/CPLog.h"
#include "files/CPFileReader.h"
#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/StringUtils.h"

CPScriptManager* CPScriptManager::s_instance = nullptr;

CPScriptManager::CPScriptManager()
{
    // A later manager replaces this one as the instance, and the destructor clears the instance
    // only while it is still this manager.
    s_instance = this;
}

CPScriptManager::~CPScriptManager()
{
    // Every script gets ReleaseAll while the manager is still reachable and before the maps drop
    // their pointers.
    m_byName.ForEach([](const std::string&, CPPtr<CPLuaScript>& script) {
        if (script) script->ReleaseAll();
    });
    m_byName.Clear();
    m_byCategory.Clear();
    if (s_instance == this) s_instance = nullptr;
}

bool CPScriptManager::LoadScriptList()
{
    CPFileReader reader("Data\\Scripts\\list.dat", false);
    if (reader.Load() != 0) {
        GetLog()->Write(kLogError, "The script list could not be read whole: Data\\Scripts\\list.dat cannot be read\n");
        return false;
    }
    return LoadScriptList(reinterpret_cast<const char*>(reader.GetData()), reader.GetDataSize());
}

bool CPScriptManager::LoadScriptList(const char* text, std::size_t size)
{
    CPLineReader lines(text, size);
    std::string line;
    while (lines.ReadLine(line)) {
        // Each line holds a name, a kind word, then any number of categories, all separated by
        // spaces.
        CPTokenizer fields(line, " ", true);
        std::string name, kindWord, category;
        fields.NextToken(name);
        fields.NextToken(kindWord);
        Trim(name);
        ToLower(name);

        CPPtr<CPLuaScript> script = new CPLuaScript();
        // Kind words are not lower-cased, so they must match exactly, and any other word leaves
        // kind 0. For example, "main t_level ui hud" loads main as kind 1 in the categories ui and
        // hud.
        if (kindWord == "t_level") script->SetKind(1);
        else if (kindWord == "t_interface") script->SetKind(2);
        else if (kindWord == "t_system") script->SetKind(3);
        // The first unreadable script ends the load. Scripts filed before it stay filed, and later
        // lines are never read. A script that does not compile still loads with 0 and is filed.
        if (script->Load(name) < 0) {
            GetLog()->Write(kLogError,
                            "The script list could not be read whole: Data\\Scripts\\%s.lua, listed in "
                            "Data\\Scripts\\list.dat, cannot be read\n",
                            NameForMessage(name).c_str());
            return false;
        }

        std::vector<std::string> categories;
        while (fields.NextToken(category)) {
            Trim(category);
            ToLower(category);
            categories.push_back(category);
        }
        AddScript(script, categories);
    }
    return true;
}

void CPScriptManager::AddScript(const CPPtr<CPLuaScript>& script, const std::vector<std::string>& categories)
{
    // A repeated name replaces the earlier entry here, while the category lists keep both scripts.
    m_byName[script->GetName()] = script;
    for (const std::string& category : categories) m_byCategory[category].push_back(script);
}

CPPtr<CPLuaScript> CPScriptManager::GetScript(const std::string& name)
{
    CPPtr<CPLuaScript>* script = m_byName.Find(name);
    // An unknown name gives a null pointer.
    return script ? *script : CPPtr<CPLuaScript>();
}

ScriptCommand CPScriptManager::MakeCommand(const std::string& command, const std::string& params)
{
    ScriptCommand result{command, {}};
    CPTokenizer fields(params, ",", true);
    std::string param;
    // The tokenizer trims each field (but keeps a lone blank).
    while (fields.NextToken(param)) result.params.push_back(param);
    return result;
}

void CPScriptManager::Post(CPLuaScript* script, const ScriptCommand& command)
{
    // PostCommand's result is dropped, so a script that is not running, or whose queue is full,
    // loses the command without notice.
    if (script) script->PostCommand(command);
}

void CPScriptManager::SendCommandByName(const std::string& name, const std::string& command,
                                        const std::string& params)
{
    CPPtr<CPLuaScript>* script = m_byName.Find(name);
    // An unknown name sends nothing.
    if (!script) return;
    Post(script->Get(), MakeCommand(command, params));
}

void CPScriptManager::SendCommandByCategory(const std::string& category, const std::string& command,
                                            const std::string& params)
{
    std::vector<CPPtr<CPLuaScript>>* scripts = m_byCategory.Find(category);
    if (!scripts) return;
    const ScriptCommand built = MakeCommand(command, params);
    // A script posting from inside this walk may file nothing new, but keep
    // the walk independent of the vector all the same.
    const std::vector<CPPtr<CPLuaScript>> targets = *scripts;
    for (const CPPtr<CPLuaScript>& script : targets) Post(script.Get(), built);
}

void CPScriptManager::SendCommandByObject(CPPtr<CPLuaScript> script, const std::string& command,
                                          const std::string& params)
{
    if (!script) return;
    Post(script.Get(), MakeCommand(command, params));
}

// Quotes a parameter for the ',' separator that MakeCommand splits on.
std::string QuoteScriptParam(const std::string& param)
{
    return QuoteToken(param, ',');
}
