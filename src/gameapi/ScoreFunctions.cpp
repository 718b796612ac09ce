#include "gameapi/ScoreFunctions.h"

#include <algorithm>

#include "core/CPSettings.h"
#include "files/StringUtils.h"
#include "game/CPGameData.h"
#include "gameapi/ScriptArgs.h"

namespace GameFunctions {

int AddScore(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    lua_pushnumber(L, data->MakeScoreSlot(ArgInt(L, 1)));
    return 1;
}

int GetScore(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    lua_pushnumber(L, data->score);
    return 1;
}

int IsInTable(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    const ScoreEntry* last = data->GetScoreEntry(CPGameData::kScoreCount - 1);
    lua_pushboolean(L, last && ArgInt(L, 1) > last->score);
    return 1;
}

int SetScoreLine(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    std::string name = ArgText(L, 1);
    const std::int32_t score = ArgInt(L, 2);
    // The -1 of a score that did not enter names no entry.
    ScoreEntry* entry = data->GetScoreEntry(ArgInt(L, 3));
    if (!entry) return 0;
    if (name == "noname") name = data->GetText("noname");
    // A name typed on and on would grow the table and its file without end;
    // the cut keeps whole characters.
    CutAtCharacter(name, CPGameData::kScoreNameLength);
    *entry = {name, score};
    data->SaveScores();
    return 0;
}

int GetScoreLine(lua_State* L)
{
    CPGameData* data = GetGameData();
    // An index outside the table (the -1 of a score that did not enter)
    // reads as an empty line, so that the script's two values still come.
    const ScoreEntry* entry = data ? data->GetScoreEntry(ArgInt(L, 1)) : nullptr;
    PushText(L, entry ? entry->name : std::string());
    lua_pushnumber(L, entry ? entry->score : 0);
    return 2;
}

int SetDifficult(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    data->difficult = lua_toboolean(L, 1) != 0;
    data->LoadCoefficients();
    return 0;
}

int GetDifficulty(lua_State* L)
{
    lua_pushboolean(L, difficulty != 0);
    return 1;
}

int SetDifficulty(lua_State* L)
{
    // Held to the setting's range, as config.cfg is read with it: a value
    // outside would hold for the run and be refused at the next start.
    std::int32_t value = ArgInt(L, 1);
    double low = 0, high = 0;
    if (CPSettings::GetRange("difficulty", low, high))
        value = std::clamp(value, static_cast<std::int32_t>(low), static_cast<std::int32_t>(high));
    difficulty = value;
    return 0;
}

int GetDifficult(lua_State* L)
{
    CPGameData* data = GetGameData();
    lua_pushnumber(L, data && data->difficult ? 1 : 0);
    return 1;
}

}  // namespace GameFunctions
