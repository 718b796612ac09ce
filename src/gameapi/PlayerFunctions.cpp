#include "gameapi/PlayerFunctions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "core/Geometry.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "game/RayQuery.h"
#include "gameapi/ScriptArgs.h"
#include "platform/math/MathConstants.h"
#include "Render/CPRender.h"
#include "script/ScriptHandles.h"

namespace GameFunctions {

namespace {

using plat::kTwoPi;
// The probes' side angles: 15° and 30°.
constexpr float kProbeTurn = 0.2617994f;
constexpr float kProbeSpread = 0.5235988f;
constexpr float kProbeLength = 6.0f;
constexpr std::uint32_t kProbeColour = 0xFFFFFF00u;

struct Flat {
    float x, y;
};

// Unit length; a vector too short to divide by is the zero vector.
Flat Unit(float x, float y)
{
    const float squared = x * x + y * y;
    if (!(squared > FLT_MIN)) return {0, 0};
    const float length = std::sqrt(squared);
    return {x / length, y / length};
}

// Counter-clockwise by phi.
Flat Rotated(Flat v, float phi)
{
    const float c = std::cos(phi), s = std::sin(phi);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Into [0, 2π], 2π itself kept. A heading that is no number, or so large
// that subtracting 2π leaves it unchanged, would keep the loops turning
// for ever: the first is 0, the second is brought near the range first.
float Wrapped(float angle)
{
    if (!std::isfinite(angle)) return 0;
    if (std::fabs(angle) > 64 * kTwoPi) angle = std::fmod(angle, kTwoPi);
    while (angle < 0) angle += kTwoPi;
    while (angle > kTwoPi) angle -= kTwoPi;
    return angle;
}

// The level's player heading; 0 without a level.
float PlayerHeading()
{
    CPLevel* level = GetLevel();
    return level ? level->playerHeading : 0.0f;
}

// A direction argument pair, truncated, made unit length.
Flat ArgDirection(lua_State* L, int index)
{
    return Unit(static_cast<float>(ArgInt(L, index)), static_cast<float>(ArgInt(L, index + 1)));
}

// A 6-unit ray from the player that does not see the player itself.
bool ProbeHits(CPLevel& level, CPPlayer& player, Flat direction)
{
    const Vector3 from = player.GetPosition();
    const Vector3 to{from.x + kProbeLength * direction.x, from.y + kProbeLength * direction.y, from.z};
    if (CPRender* render = g_render) {
        const float a[3] = {from.x, from.y, from.z};
        const float b[3] = {to.x, to.y, to.z};
        render->AddLine(kProbeColour, a, b);
    }
    RayQuery query;
    query.skip = CPPtr<CPGameObject>(&player);
    query.origin = from;
    query.direction = {direction.x, direction.y, 0};
    query.length = kProbeLength;
    return level.CrossRayEx(query, false);
}

}  // namespace

int PlayerShot(lua_State*)
{
    if (CPLevel* level = GetLevel()) level->playerHasShot = true;
    return 0;
}

int KillPlayer(lua_State* L)
{
    if (CPPlayer* player = ToObject<CPPlayer>(L, 1)) player->Kill();
    return 0;
}

int DamagePlayer(lua_State* L)
{
    CPPlayer* player = ToObject<CPPlayer>(L, 1);
    lua_pushboolean(L, player ? player->Damage(ArgFloat(L, 2)) : true);
    return 1;
}

int SetShot(lua_State* L)
{
    CPPlayer* player = ToObject<CPPlayer>(L, 1);
    if (!player) return 0;
    player->fire = lua_toboolean(L, 2) && player->weaponSlot >= 0 && !player->reloading;
    // The flames do their damage from the first frame of firing.
    if (player->fire && player->fireMode == CPPlayer::kFlameMode) player->flameDamageTimer = 0;
    return 0;
}

int SetMineShot(lua_State* L)
{
    CPPlayer* player = ToObject<CPPlayer>(L, 1);
    if (player) player->dropMine = lua_toboolean(L, 2) && player->minesFitted;
    return 0;
}

int SetCurrentWeapon(lua_State* L)
{
    const std::string name = ArgCheckedText(L, 2);
    if (CPPlayer* player = ToObject<CPPlayer>(L, 1)) player->currentWeapon = player->FindChild(name);
    return 0;
}

int SetPrevWeapon(lua_State* L)
{
    if (CPPlayer* player = ToObject<CPPlayer>(L, 1)) player->PrevWeapon();
    return 0;
}

int SetNextWeapon(lua_State* L)
{
    if (CPPlayer* player = ToObject<CPPlayer>(L, 1)) player->NextWeapon();
    return 0;
}

int SetFullMines(lua_State*)
{
    CPLevel* level = GetLevel();
    CPPlayer* player = level ? level->player.Get() : nullptr;
    // No launcher, or one that holds nothing, has nothing to refill.
    if (!player || !player->minesFitted || player->mineRecord.capacity <= 0) return 0;
    // The ammunition of 100 mines.
    const float rise = static_cast<float>(player->mineRecord.ammoPerMine) /
                       (static_cast<float>(player->mineRecord.capacity) * player->bulletsFactor) * 100.0f;
    if (!(rise >= 0)) return 0;
    player->mineFill = std::min(1.0f, player->mineFill + rise);
    return 0;
}

int GetPlayerDirection(lua_State* L)
{
    lua_pushnumber(L, GetLevel() ? Wrapped(PlayerHeading()) : 0.0f);
    return 1;
}

int GetMoveDirection(lua_State* L)
{
    const Flat v = ArgDirection(L, 1);
    float angle = SafeAcos(-v.y);
    if (v.x < 0) angle = -angle;
    lua_pushnumber(L, Wrapped(angle));
    return 1;
}

int GetRotateDirection(lua_State* L)
{
    // The first two arguments are not used.
    const Flat V = ArgDirection(L, 3);
    const float h = PlayerHeading();
    const Flat H{-std::sin(h), std::cos(h)};
    float a = SafeAcos(H.x * V.x + H.y * V.y);
    if (H.y * V.x - H.x * V.y < 0) a = -a;
    float turn = std::fabs(a) < 0.01f ? 0.0f : a;
    bool aligned = std::fabs(a) < 0.5f;

    CPLevel* level = GetLevel();
    CPPlayer* player = level ? level->player.Get() : nullptr;
    if (level && player) {
        const float theta = h + turn;
        const Flat d1{std::cos(theta), std::sin(theta)};
        const Flat d2 = Rotated(d1, -kProbeTurn);
        const Flat d3 = Rotated(d2, kProbeSpread);
        // All three are cast (and drawn) every time.
        const bool hit1 = ProbeHits(*level, *player, d1);
        const bool hit2 = ProbeHits(*level, *player, d2);
        const bool hit3 = ProbeHits(*level, *player, d3);
        if (hit1) {
            aligned = false;
            if (!hit2)
                turn += kProbeTurn;
            else if (!hit3)
                turn -= kProbeTurn;
            else
                turn -= kProbeSpread;
        }
    }
    lua_pushnumber(L, turn);
    lua_pushboolean(L, aligned);
    return 2;
}

}  // namespace GameFunctions
