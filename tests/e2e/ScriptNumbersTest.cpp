// Numbers no integer can hold, handed to every number argument of every
// engine and game script function on the real program in a running level:
// NaN, both infinities and ±1e308. Each call is taken as the function takes
// it (an integer saturates, NaN reads as 0); under the sanitizers any
// conversion left undefined stops the program, and the run fails.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <set>
#include <string>
#include <vector>

#include "gameapi/GameFunctionTables.h"
#include "script/EngineFunctions.h"
#include "support/RunningGame.h"

namespace {

// Each function's arguments as a Lua list, N standing for every number
// argument; the other arguments are the running level's own things: `car`
// (the player's car), `model` (a walker model), `hud` (the in-game display)
// and `globalObject`. Null: the function takes no number.
struct Call {
    const char* name;
    const char* args;
};

const std::vector<Call> kCalls = {
    // The engine's functions.
    {"GetDeltaTime", nullptr}, {"AddRef", nullptr}, {"DumpObjects", nullptr}, {"Release", nullptr},
    {"SendCommandByName", nullptr}, {"SendCommandByObject", nullptr}, {"SendCommandByCategory", nullptr},
    {"SetNextCommand", nullptr}, {"GetCurrentCommand", nullptr}, {"GetCurrentParams", nullptr},
    {"PointerToString", nullptr},
    {"StringToPointer", "N"},  // a number read as its text
    {"SetPTransformation", "model, N, N, N, N, N, N"}, {"CheckString", nullptr}, {"GetChildObject", nullptr},
    {"SetVisible", nullptr}, {"SetCollision", nullptr}, {"SplitString", nullptr},
    {"LoadRenderObject", "'crate.rdf', N"}, {"DrawDynamicObject", nullptr},
    {"SetAnimation", "model, 'run', N, N, N, globalObject"}, {"GetParentObject", nullptr},
    {"ActivateObject", "model, N"}, {"DeactivateObject", nullptr}, {"SetFade", "N"}, {"LockButton", nullptr},
    {"UnlockButton", nullptr}, {"KillAllTasks", nullptr}, {"ToInt", "N"}, {"PlayMusic", nullptr},
    // Table A.
    {"SetKills", "N"}, {"GetChar", "N"}, {"GetAICount", nullptr}, {"InitPlayer", nullptr},
    {"Shot", "'rocket1', car, N, N, N, N, N, N"}, {"GetEnemyData", nullptr}, {"StopScript", nullptr},
    {"CrossPlayerRay", "N, N, N, N, N, N"}, {"ClearTimer", nullptr}, {"SetActions", nullptr},
    {"PlaySpecialSound3D", "'click', N, N, N"}, {"PlaySpecialSound", nullptr}, {"UpdateInterface", nullptr},
    {"CreateInterface", "'gamemenu', N"}, {"ActivateInterface", nullptr}, {"DeactivateInterface", nullptr},
    {"SetDefaultCamera", nullptr}, {"InitLevel", nullptr}, {"StartLevel", nullptr}, {"StopLevel", nullptr},
    {"DeleteLevel", nullptr}, {"SetCameraPos", "N, N, N"}, {"SetCameraZAngle", "N"},
    {"SetCarParams", "car, N, N"}, {"SetWeaponPos", "N, N, N, model"}, {"CrossInterfaceRay", "N, N"},
    {"GetWeaponInfo", nullptr}, {"GetMineInfo", nullptr}, {"GetSuperWeaponInfo", nullptr},
    {"GetBumperInfo", nullptr}, {"GetEquipmentInfo", nullptr}, {"GetArmorInfo", nullptr},
    {"GetEngineInfo", nullptr}, {"GetWeaponNames", nullptr}, {"GetMineNames", nullptr},
    {"GetSuperWeaponNames", nullptr}, {"GetBumperNames", nullptr}, {"GetEquipmentNames", nullptr},
    {"GetArmorNames", nullptr}, {"GetEngineNames", nullptr}, {"SetWindowVisible", nullptr},
    {"SetWindowPosition", "hud, 'panel', N, N"}, {"SetText", nullptr}, {"SetTextString", nullptr},
    {"SaveLog", nullptr}, {"GetCarInfo", nullptr},
    {"SetCarInfo", "'', '', '', '', '', '', '', '', '', N, ''"}, {"SetMoney", "N"}, {"GetMoney", nullptr},
    {"IsValidGameDataName", nullptr}, {"AddEnemy", "'walker', N, N"}, {"GetPlayerPosition", nullptr},
    {"GetPositionForEnemy", "'walker', N, '1', N, N"}, {"GetEnemyType", "N, true"},
    {"LoadMissionInfo", nullptr}, {"GetCheckPointInfo", "N"}, {"IsEnemySourceNear", nullptr},
    {"GetCheckPointsCount", nullptr}, {"UpdateInterfaceBuffers", nullptr}, {"SetLevelTime", "N"},
    {"SetBonus", "N, N, N"}, {"CommitCarSettings", nullptr}, {"SmartBomb", nullptr},
    {"SetWindowPositionShop", "hud, 'panel', N, N"}, {"StopSounds", nullptr}, {"PlayMusicNoLoop", nullptr},
    {"GetSoundVolume", nullptr}, {"SetSoundVolume", "N"}, {"GetMusicVolume", nullptr}, {"SetMusicVolume", "N"},
    {"GetMouse", nullptr}, {"SetMouse", "N"}, {"GetBrightness", nullptr}, {"SetBrightness", "N"},
    {"GetMusicName", nullptr}, {"GetActionNames", nullptr}, {"SetAssignKey", nullptr}, {"SetAction", nullptr},
    {"GetCurrentMission", nullptr}, {"SetCurrentMission", "N"}, {"SaveGame", nullptr}, {"LoadGame", nullptr},
    {"GetSaves", nullptr}, {"ChangeCheckpointPosition", "N, N"}, {"AutoSetting", nullptr},
    {"GetCurrentResolution", nullptr}, {"DumpAIInfo", nullptr}, {"SetDifficulty", "N"},
    {"GetDifficult", nullptr}, {"IsTimerStopped", nullptr}, {"GetString", nullptr}, {"GetInt", "N"},
    {"SaveActions", nullptr}, {"SetTextPosition", "hud, 'time', N, N"}, {"SetFullMines", nullptr},
    {"SetBonus2", "N, N, 'money_bonus'"},
    // Table B.
    {"AddScore", "N"}, {"GetScore", nullptr}, {"IsInTable", "N"}, {"SetScoreLine", "'name', N, N"},
    {"GetScoreLine", "N"}, {"PlayerShot", nullptr}, {"Jump", "car, N, N, N"}, {"SetCursor", nullptr},
    {"EngineState", nullptr}, {"GetCursor", nullptr}, {"PlayVideo", nullptr}, {"StopVideo", nullptr},
    {"UpdateScore", "hud, N"}, {"UpdateTime", nullptr}, {"ShowCheckPoint", nullptr}, {"KillPlayer", nullptr},
    // Last of all: a blow without measure ends the car.
    {"DamagePlayer", "car, N"}, {"SetShot", nullptr}, {"SetMineShot", nullptr}, {"IsRigid", nullptr},
    {"StartAnimation", "model, 'run', N, globalObject"}, {"FindObject", nullptr}, {"SetCurrentWeapon", nullptr},
    {"SetPrevWeapon", nullptr}, {"SetNextWeapon", nullptr}, {"GetRealCarInfo", nullptr},
    {"GetWindowPosition", nullptr}, {"InitGameInterface", nullptr}, {"UpdateGameInterface", nullptr},
    {"StopGlobalTimer", nullptr}, {"StartGlobalTimer", nullptr}, {"ClearGlobalTimer", nullptr},
    {"SetDifficult", nullptr}, {"GetDifficulty", nullptr}, {"GetPlayerDirection", nullptr},
    {"GetMoveDirection", "N, N"}, {"GetRotateDirection", "N, N, N, N"}, {"UpdateScore2", "hud, N"},
    {"GetTextPosition", nullptr}, {"GetBloom", nullptr}, {"SetBloom", "N"}, {"GetCursorPosition", nullptr},
};

// The car reports itself to the main script when the level starts it.
const char* kJeepScript = R"(
while true do
  while SetNextCommand(globalObject) do
    if GetCurrentCommand(globalObject) == 'add_object' then
      SendCommandByName('main', 'car', GetCurrentParams(globalObject))
    end
  end
  Update()
end
)";

// Starts the first mission, then makes every call of the list below (its
// entries {name, function building the arguments from a value}) once for
// each number argument and each value, that argument taking the value and
// the others 1, and once with all of them taking it; a frame passes after
// each function, so that what the calls left behind is played too.
const char* kMainScript = R"(
local function wait_for(command)
  while true do
    while SetNextCommand(globalObject) do
      if GetCurrentCommand(globalObject) == command then return GetCurrentParams(globalObject) end
    end
    Update()
  end
end
local function note(text)
  local f = io.open('numbers.txt', 'a') f:write(text, '\n') f:close()
end

InitPlayer()
InitLevel('level1')
LoadMissionInfo('moon1.mis')
hud = CreateInterface('gamemenu', 0)
ActivateInterface(hud)
StartLevel()
car = StringToPointer(wait_for('car'))
model = LoadRenderObject('walker.rdf', 20)
Update()
for _, thing in ipairs({car, model, hud}) do
  if PointerToString(thing) == '0' then note('something is missing') end
end
note('level started')

local values = {0/0, 1/0, -1/0, 1e308, -1e308}
local owned = {LoadRenderObject = true, CreateInterface = true}
local calls = 0
local N = {}
for _, entry in ipairs(CALLS) do
  local name, build = entry[1], entry[2]
  local template = build(N)
  local slots = {}
  for i = 1, #template do if template[i] == N then slots[#slots + 1] = i end end
  local function call(args)
    local results = {pcall(_G[name], unpack(args, 1, #template))}
    calls = calls + 1
    if not results[1] then note(name .. ' raised: ' .. tostring(results[2])) end
    if owned[name] and results[1] and type(results[2]) == 'userdata' then Release(results[2]) end
  end
  for _, value in ipairs(values) do
    for _, slot in ipairs(slots) do
      local args = build(1)
      args[slot] = value
      call(args)
    end
    call(build(value))
  end
  Update()
  note(name .. ' done')
end
note('calls: ' .. calls)
StopLevel()
Update()
DeleteLevel()
Release(model)
Release(hud)
KillAllTasks()
Update()
)";

std::vector<std::string> TableNames()
{
    std::vector<std::string> names;
    for (const luaL_Reg* table : {GetEngineFunctionTable(), GetGameFunctionTableA(), GetGameFunctionTableB()})
        for (const luaL_Reg* row = table; row->name; ++row) names.push_back(row->name);
    return names;
}

TEST(ScriptNumbersTest, NumbersNoIntegerHoldsReachEveryNumberArgumentWithoutUndefinedBehaviour)
{
    // Every function of the three tables is in the list, once.
    std::set<std::string> listed;
    for (const Call& call : kCalls) EXPECT_TRUE(listed.insert(call.name).second) << call.name << " listed twice";
    const std::vector<std::string> names = TableNames();
    for (const std::string& name : names) EXPECT_TRUE(listed.count(name)) << name << " is not in the list";
    EXPECT_EQ(listed.size(), names.size());

    std::string calls = "CALLS = {\n";
    for (const Call& call : kCalls)
        if (call.args) {
            calls += "  {'" + std::string(call.name) + "', function(N) return {" + call.args + "} end},\n";
        }
    calls += "}\n";

    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    game.LinkData({"Scripts"});
    game.Write("Data/Scripts/main.lua", calls + kMainScript);
    game.Write("Data/Scripts/jeep.lua", kJeepScript);
    // A frame passes after each function: a small window, as nothing here
    // is about the picture.
    game.Write("config.cfg", "screenWidth = 160\r\nscreenHeight = 120\r\n");
    game.Start();
    // The wait is on the program's end, with room for the sanitizer build.
    const int code = game.Wait(600);
    const std::string notes = game.Exists("numbers.txt") ? game.Read("numbers.txt") : std::string();
    EXPECT_EQ(code, 0) << notes << game.Output();
    EXPECT_NE(notes.find("level started\n"), std::string::npos) << notes << game.Output();
    EXPECT_EQ(notes.find("missing"), std::string::npos) << notes;
    for (const Call& call : kCalls) {
        if (!call.args) continue;
        EXPECT_NE(notes.find(std::string(call.name) + " done\n"), std::string::npos) << call.name << "\n" << notes;
    }
    // A number never raises: every function takes whatever number it is given.
    EXPECT_EQ(notes.find(" raised: "), std::string::npos) << notes;
    EXPECT_NE(notes.find("calls: "), std::string::npos) << notes;
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

}  // namespace
