/*
 * Script functions for the level, the camera, picking, checkpoints and the player's car. Most
 * reach the current level through GetLevel and do nothing, return nothing or return defaults when
 * there is none. InitLevel deletes any level there is before making a new one; the camera,
 * checkpoint, time and weapon functions write straight into the level's members. The two ray
 * functions fill a RayQuery with an origin, a unit direction and a length before the level's ray
 * test.
 */
#include "gameapi/LevelFunctions.h"

#include <cmath>
#include <string>

#include "core/CPSettings.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/RayQuery.h"
#include "gameapi/ScriptArgs.h"
#include "platform/math/Matrix.h"
#include "script/ScriptHandles.h"
#include "Sound/CNSound.h"

namespace GameFunctions {

namespace {

// A running level leaves play before it goes: the kernel's updaters would
// reach a deleted level.
void DeleteCurrentLevel()
{
    if (CPLevel* level = GetLevel()) {
        level->Stop();
        delete level;
    }
}

}  // namespace

int InitLevel(lua_State* L)
{
    const std::string name = ArgText(L, 1);
    // One level at a time: the old one would leak, holding its objects.
    DeleteCurrentLevel();
    CPLevel* level = new CPLevel();
    lua_pushboolean(L, level->Load(name));
    return 1;
}

int DeleteLevel(lua_State*)
{
    DeleteCurrentLevel();
    return 0;
}

int StartLevel(lua_State*)
{
    if (CPLevel* level = GetLevel()) level->Start();
    return 0;
}

int StopLevel(lua_State*)
{
    if (CPLevel* level = GetLevel()) level->Stop();
    return 0;
}

int SetCameraPos(lua_State* L)
{
    CPLevel* level = GetLevel();
    // Only the target is set; unlike SetCameraZAngle, no camera Update follows.
    if (level && level->camera) level->camera->target = {ArgFloat(L, 1), ArgFloat(L, 2), ArgFloat(L, 3)};
    return 0;
}

int SetCameraZAngle(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (level && level->camera) {
        level->camera->SetYaw(ArgFloat(L, 1));
        // At once, not at the level's next update: a pick later in the same
        // frame (the car's first aim) sees the view this frame draws.
        level->camera->Update();
    }
    return 0;
}

int CrossInterfaceRay(lua_State* L)
{
    const float sx = ArgFloat(L, 1), sy = ArgFloat(L, 2);
    CPLevel* level = GetLevel();
    CPPtr<CPPerspectiveCamera> view =
        level && level->camera ? level->camera->GetPerspectiveCamera() : CPPtr<CPPerspectiveCamera>();
    // Without a level camera the script still gets five values: false, a null light userdata and
    // three zeros.
    if (!view) {
        lua_pushboolean(L, 0);
        lua_pushlightuserdata(L, nullptr);
        for (int i = 0; i < 3; ++i) lua_pushnumber(L, 0);
        return 5;
    }
    // Screen fractions become normalized device coordinates at depth 1, y flipped since screen y
    // grows downward: (0.5, 0.5) maps to (0, 0), (0, 0) to (-1, 1). Dividing by w gives the far
    // point in world space.
    const plat::Vec4 far = plat::Vec4Transform({2 * sx - 1, 1 - 2 * sy, 1, 1}, view->GetInverseViewProjection());
    const plat::Vec3 eye = view->GetEye();
    plat::Vec3 d = {far.x / far.w - eye.x, far.y / far.w - eye.y, far.z / far.w - eye.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero or non-finite length leaves d as it is.
    if (length > 0 && std::isfinite(length)) d = {d.x / length, d.y / length, d.z / length};

    RayQuery q;
    q.origin = {eye.x, eye.y, eye.z};
    q.length = 100000.0f;
    q.direction = {d.x, d.y, d.z};
    const bool hit = level->CrossRayEx(q, true);

    float x, y;
    // Where the ray meets the plane z = 0: with eye (0, 0, 10) and d (0.6, 0, -0.8) the distance
    // along the ray is 12.5 and x = 7.5.
    if (d.z < 0) {
        x = eye.x - d.x * eye.z / d.z;
        y = eye.y - d.y * eye.z / d.z;
    } else {
        // A ray that never comes down: the ground below its far end.
        x = eye.x + d.x * 500.0f;
        y = eye.y + d.y * 500.0f;
    }
    lua_pushboolean(L, hit);
    PushHandle(L, q.hitOwner.Get());
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    // The ground point's height is always reported as 0.
    lua_pushnumber(L, 0);
    return 5;
}

int ChangeCheckpointPosition(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level || !level->currentCheckpoint) return 0;
    level->currentCheckpoint->SetPosition({ArgFloat(L, 1), ArgFloat(L, 2), 0});
    // The transform is rebuilt after the position changes, with z fixed at 0.
    level->currentCheckpoint->UpdateTransform();
    return 0;
}

int SetLevelTime(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level) return 0;
    CPGameData* data = GetGameData();
    // t = 60 with a coefficient of 1.5 leaves 90; without game data the coefficient is 1.
    level->timeLeft = ArgFloat(L, 1) * (data ? data->levelTimeCoefficient : 1.0f);
    return 0;
}

int GetPlayerPosition(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level || !level->player) return 0;
    const Vector3& p = level->player->GetPosition();
    lua_pushnumber(L, p.x);
    lua_pushnumber(L, p.y);
    return 2;
}

int GetCurrentResolution(lua_State* L)
{
    // Pixels, where GetCursorPosition reports fractions.
    lua_pushnumber(L, screenWidth);
    lua_pushnumber(L, screenHeight);
    return 2;
}

int SetWeaponPos(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level) return 0;
    // Held for the call: the aim may outlive the object's other owners.
    CPPtr<CPGameObject> object = ToObject<CPGameObject>(L, 4);
    level->SetPlayerWeaponPos({ArgFloat(L, 1), ArgFloat(L, 2), ArgFloat(L, 3)}, object);
    return 0;
}

int SetCarParams(lua_State* L)
{
    auto* vehicle = ToObject<CPPlayer>(L, 1);
    // With no player from the first argument nothing changes.
    if (!vehicle) return 0;
    const float throttle = ArgFloat(L, 2);
    vehicle->steering = ArgFloat(L, 3);
    // Starting or stopping: the engine's sound starts over.
    if ((vehicle->throttle == 0) != (throttle == 0)) {
        if (vehicle->engineSound) vehicle->engineSound->Stop();
        // Only a start flags the restart; a stop just silences the sound. 0 to 0.7 stops and flags
        // it, 0.7 to 0.3 leaves the sound playing.
        if (throttle != 0) vehicle->engineSoundRestart = true;
    }
    vehicle->throttle = throttle;
    return 0;
}

int ShowCheckPoint(lua_State*)
{
    if (CPLevel* level = GetLevel()) level->ShowNextCheckPoint();
    return 0;
}

int CrossPlayerRay(lua_State* L)
{
    RayQuery q;
    q.origin = {static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                static_cast<float>(lua_tonumber(L, 3))};
    const float dx = static_cast<float>(lua_tonumber(L, 4)), dy = static_cast<float>(lua_tonumber(L, 5)),
                dz = static_cast<float>(lua_tonumber(L, 6));
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero (or non-finite) segment has no direction: it meets nothing.
    if (!(length > 0) || !std::isfinite(length)) {
        lua_pushboolean(L, 1);
        for (int i = 0; i < 3; ++i) lua_pushnumber(L, 0);
        return 4;
    }
    q.length = length;
    q.direction = {dx / length, dy / length, dz / length};
    bool free = false;
    // Without a level free stays false and the unit direction is returned.
    if (CPLevel* level = GetLevel()) free = !level->CrossRay(q);
    // A segment (3, 4, 0) has length 5 and direction (0.6, 0.8, 0); blocked, the result is that
    // direction, free, it is scaled by q.length as CrossRay leaves it.
    const float scale = free ? q.length : 1.0f;
    lua_pushboolean(L, free);
    lua_pushnumber(L, q.direction.x * scale);
    lua_pushnumber(L, q.direction.y * scale);
    lua_pushnumber(L, q.direction.z * scale);
    return 4;
}

}  // namespace GameFunctions
