#include "gameapi/EnemyFunctions.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "AI/AI_Task.h"
#include "core/CPRandom.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "gameapi/ScriptArgs.h"
#include "platform/math/Matrix.h"

namespace GameFunctions {

namespace {

// rand mod n; an empty range (n of 0 or less) gives 0 and draws nothing.
std::int32_t RandMod(std::int32_t n)
{
    return n > 0 ? PRand() % n : 0;
}

// The draw of a mission record's type: r = rand mod 100, repeated while it
// falls in no share, or in a walker's while a walker lives. Repeating until
// an allowed share is met gives each allowed value of r the same chance, so
// one draw among those values does it; when every value is allowed that is
// the single draw r itself. A record whose shares allow none (no groups,
// shares outside 0 to 99, or walkers alone while one lives) gives up at
// once, where the repeated draw would hold the script for ever.
const EnemyGroup* DrawAllowedGroup(const std::vector<EnemyGroup>& groups)
{
    std::array<const EnemyGroup*, 100> allowed{};
    int count = 0;
    for (std::int32_t r = 0; r < 100; ++r) {
        const EnemyGroup* group = FindGroup(groups, r);
        if (group && !(AI_IsWalkerKind(group->name) && AI_LiveWalkerCount > 0)) allowed[count++] = group;
    }
    return count > 0 ? allowed[static_cast<std::size_t>(PRand() % count)] : nullptr;
}

CPPlayer* LevelPlayer()
{
    CPLevel* level = GetLevel();
    return level ? level->player.Get() : nullptr;
}

// A source point counts when it is of the kind asked for and lies more
// than 60 and less than 70 units from the player.
bool InReach(const EnemySource& point, bool kind, const Vector3& player)
{
    if (point.kind != kind) return false;
    const double distance = Vector3::Length(Vector3(point.position).Minus(player));
    return distance > 60.0 && distance < 70.0;
}

}  // namespace

int GetAICount(lua_State* L)
{
    AI_Task* task = AI_Task::Get();
    lua_pushnumber(L, task && task->registry ? static_cast<double>(task->registry->GetCount()) : 0.0);
    return 1;
}

int AddEnemy(lua_State* L)
{
    const std::string kind = ArgText(L, 1);
    const float x = ArgFloat(L, 2), y = ArgFloat(L, 3);
    // A place a script's sums got wrong (0/0) would put the body in the
    // physics at no place at all.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    if (AI_Task* task = AI_Task::Get()) task->AddEnemy(kind, x, y);
    return 0;
}

int GetPositionForEnemy(lua_State* L)
{
    const std::string kind = ArgText(L, 1);
    const bool centreGiven = lua_isstring(L, 3) != 0;
    AI_Task* task = AI_Task::Get();
    CPPtr<AI_Entity>* prototype = task ? task->prototypes.Find(kind) : nullptr;
    CPLevel* level = GetLevel();
    CPPlayer* player = LevelPlayer();

    float cx = 0, cy = 0;
    if (centreGiven) {
        cx = ArgFloat(L, 4);
        cy = ArgFloat(L, 5);
    } else if (player) {
        cx = player->GetPosition().x;
        cy = player->GetPosition().y;
    }
    if (!prototype || !*prototype || !level || !player) {
        lua_pushboolean(L, 0);
        lua_pushnumber(L, cx);
        lua_pushnumber(L, cy);
        return 3;
    }

    const float D = centreGiven ? 4.0f : 1.5f * (*prototype)->sightRange;
    const float W = level->mapWidth * 0.5f - 20.0f;
    const float H = level->mapHeight * 0.5f - 20.0f;
    const float h = D * 0.5f;
    const std::int32_t m = TruncToInt(D);

    bool found = false;
    float x = cx, y = cy;
    for (int attempt = 0; attempt < 15 && !found; ++attempt) {
        float ox, oy;
        if (level->playerSpeed > 2.0f && PRand() % 5 != 0) {
            // Ahead of a moving car: its own -y side (the way its model faces).
            const float v = static_cast<float>(RandMod(TruncToInt(D * 0.25f)));
            const Vector3 local{v - D * 0.125f, -D * 0.5f, 0};
            Vector3 offset = plat::Vec3TransformNormal(local, player->GetWorldMatrix());
            const double length = Vector3::Length(offset);
            offset = length > 0 ? offset.ScaledBy(static_cast<float>(D * 0.5 / length)) : Vector3::Zero;
            ox = offset.x;
            oy = offset.y;
        } else if (PRand() % 2 == 1) {
            ox = static_cast<float>(RandMod(m)) - h;
            oy = PRand() % 2 == 1 ? -h : h;
        } else {
            oy = static_cast<float>(RandMod(m)) - h;
            ox = PRand() % 2 == 1 ? -h : h;
        }
        x = cx + ox;
        y = cy + oy;
        found = -W <= x && x <= W && -H <= y && y <= H && task->IsCellFree(x, y);
    }
    lua_pushboolean(L, found);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 3;
}

int GetEnemyType(lua_State* L)
{
    // The first argument is both a record number and a source name.
    const std::int32_t recordNumber = ArgInt(L, 1);
    const std::string sourceName = ArgText(L, 1);
    const bool kind = lua_toboolean(L, 2) != 0;
    CPGameData* data = GetGameData();
    CPPlayer* player = LevelPlayer();
    auto answer = [L](const std::string& type, bool found, float x, float y) {
        PushText(L, type);
        lua_pushboolean(L, found);
        lua_pushnumber(L, x);
        lua_pushnumber(L, y);
        return 4;
    };
    if (!data || !player) return answer("", false, 0, 0);
    const Vector3 P = player->GetPosition();

    std::string type;
    bool found = false;
    float x = 0, y = 0;

    std::vector<const EnemySource*> candidates;
    if (const std::vector<EnemySource>* points = data->enemySources.Find(sourceName))
        for (const EnemySource& point : *points)
            if (InReach(point, kind, P)) candidates.push_back(&point);

    if (!candidates.empty()) {
        found = true;
        const EnemySource& point = *candidates[static_cast<std::size_t>(PRand() % static_cast<int>(candidates.size()))];
        if (const EnemyGroup* group = FindGroup(point.enemyGroups, PRand() % 100)) type = group->name;
        x = point.position.x;
        y = point.position.y;
    } else {
        // Nothing to draw from: no type, and nowhere to put it.
        const CheckPointInfo* record = data->GetMissionRecord(AddSaturated(recordNumber, -1));
        if (!record) return answer("", false, 0, 0);
        const EnemyGroup* group = DrawAllowedGroup(record->enemyGroups);
        if (!group) return answer("", false, 0, 0);
        type = group->name;
    }

    if (!kind) {
        // Where the level last put the player, whatever the point was.
        found = true;
        AI_Task* task = AI_Task::Get();
        const Vector3 recorded = task && task->playerVehicle ? task->playerVehicle->GetPosition() : P;
        x = recorded.x;
        y = recorded.y;
    }
    return answer(type, found, x, y);
}

int IsEnemySourceNear(lua_State* L)
{
    const bool kind = lua_toboolean(L, 1) != 0;
    const std::string name = ArgText(L, 2);
    CPGameData* data = GetGameData();
    CPPlayer* player = LevelPlayer();
    bool near = false;
    if (data && player) {
        if (const std::vector<EnemySource>* points = data->enemySources.Find(name))
            for (const EnemySource& point : *points)
                if (InReach(point, kind, player->GetPosition())) near = true;
    }
    lua_pushboolean(L, near);
    return 1;
}

int DumpAIInfo(lua_State*)
{
    if (AI_Task* task = AI_Task::Get(); task && task->registry) task->DumpInfo();
    return 0;
}

}  // namespace GameFunctions
