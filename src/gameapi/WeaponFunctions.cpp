/*
 * Script functions that turn Lua arguments into a call of the weapons system's Create, placing the
 * record on the ground plane at z 0 with a direction vector. Shot derives the point and direction
 * from an object's world matrix. The two bonus functions take a point from the script, and
 * SetBonus first rolls against a mission record's chance. SmartBomb spends one stored charge at
 * the player's position. Each function returns no values to Lua and does nothing when the game
 * data, level or weapons system it needs is absent.
 */
#include "gameapi/WeaponFunctions.h"

#include <cmath>
#include <string>

#include "core/CPRandom.h"
#include "game/CPGameData.h"
#include "game/CPGameObject.h"
#include "game/CPLevel.h"
#include "game/CPWeaponsSystem.h"
#include "gameapi/ScriptArgs.h"
#include "platform/math/Matrix.h"
#include "platform/system/Clock.h"
#include "script/CPScriptManager.h"
#include "script/ScriptHandles.h"

namespace GameFunctions {

int Shot(lua_State* L)
{
    const std::string name = luaL_checkstring(L, 1);
    CPGameObject* object = ToObject<CPGameObject>(L, 2);
    if (!object) return 0;
    const plat::Vec3 p{ArgFloat(L, 3), ArgFloat(L, 4), ArgFloat(L, 5)};
    // The second point is the first moved by the given offset, so both go through the same matrix
    // below and the offset becomes a direction in world space.
    const plat::Vec3 q{p.x + ArgFloat(L, 6), p.y + ArgFloat(L, 7), p.z + ArgFloat(L, 8)};
    const plat::Matrix& world = object->GetWorldMatrix();
    const plat::Vec3 from = plat::Vec3TransformCoord(p, world);
    const plat::Vec3 to = plat::Vec3TransformCoord(q, world);
    // Height is dropped before normalising: an offset of (3, 4, 0) with an identity matrix gives
    // length 5 and direction (0.6, 0.8, 0).
    Vector3 direction{to.x - from.x, to.y - from.y, 0};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A zero offset leaves the zero vector as the direction instead of dividing by zero.
    if (length != 0) direction = {direction.x / length, direction.y / length, 0};
    const Vector3 position{from.x, from.y, 0};
    if (CPWeaponsSystem* weapons = GetWeaponsSystem())
        weapons->Create(name, &position, &direction, -1.0f, {}, nullptr, false);
    return 0;
}

int SetBonus2(lua_State* L)
{
    const float x = ArgFloat(L, 1);
    const float y = ArgFloat(L, 2);
    const std::string name = ArgText(L, 3);
    const Vector3 position{x, y, 0};
    const Vector3 direction{x, y, 0};
    if (CPWeaponsSystem* weapons = GetWeaponsSystem())
        weapons->Create(name, &position, &direction, -1.0f, {}, nullptr, false);
    return 0;
}

int SetBonus(lua_State* L)
{
    const float x = ArgFloat(L, 1);
    const float y = ArgFloat(L, 2);
    CPGameData* data = GetGameData();
    // A record the mission does not have drops nothing.
    const CheckPointInfo* record = data ? data->GetMissionRecord(ArgInt(L, 3)) : nullptr;
    if (!record) return 0;
    // For example, a record chance of 30 and a coefficient of 1.5 give 45.
    const std::int32_t chance =
        TruncToInt(static_cast<double>(record->bonusChance) * static_cast<double>(data->bonusChanceCoefficient));
    // Every call starts the generator afresh: two drops in one millisecond
    // roll the same numbers.
    PSRand(plat::TimeGetTime());
    // The drop goes ahead when the roll PRand() % 100 is at most the chance, so a chance of 45
    // passes rolls 0 to 45.
    if (PRand() % 100 > chance) return 0;
    // A second, separate roll picks which of the record's groups drops.
    const EnemyGroup* group = FindGroup(record->bonusGroups, PRand() % 100);
    if (!group) return 0;
    // The laser upgrade drops only while the game data reports something left to upgrade.
    if (group->name == "laser_u" && !data->CanUpgradeAny()) return 0;
    const Vector3 position{x, y, 0};
    const Vector3 direction{x, y, 0};
    if (CPWeaponsSystem* weapons = GetWeaponsSystem())
        weapons->Create(group->name, &position, &direction, -1.0f, {}, nullptr, false);
    return 0;
}

int SmartBomb(lua_State*)
{
    CPGameData* data = GetGameData();
    CPLevel* level = GetLevel();
    // Outside a level there is nothing to bomb: the charge is kept.
    if (!data || !level || !level->player || data->currentCar.superWeaponCount <= 0) return 0;
    // The super weapon acts around the player from wherever it is launched.
    const Vector3 position = level->player->GetPosition();
    const Vector3 direction = Vector3::UnitX;
    if (CPWeaponsSystem* weapons = GetWeaponsSystem())
        weapons->Create(data->currentCar.superWeapon, &position, &direction, -1.0f, {}, nullptr, false);
    // The charge is taken after the launch, whether or not a weapons system was there to create
    // it.
    --data->currentCar.superWeaponCount;
    // The game menu script is told to update the game interface after the change.
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->SendCommandByName("gamemenu", "update_game_interface", "");
    return 0;
}

}  // namespace GameFunctions
