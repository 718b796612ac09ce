#pragma once
#include <lua.hpp>

namespace GameFunctions {

// Loads the named level in place of any level there is; true when its file
// was read.
int InitLevel(lua_State* L);
int DeleteLevel(lua_State* L);
// x, y, z, dx, dy, dz -> free, vx, vy, vz: whether the segment meets
// nothing, and the segment itself when free, else its unit direction.
int CrossPlayerRay(lua_State* L);
// The level in and out of play.
int StartLevel(lua_State* L);
int StopLevel(lua_State* L);
// The chase camera's target point (x, y, z) and yaw.
int SetCameraPos(lua_State* L);
int SetCameraZAngle(lua_State* L);
// sx, sy (screen fractions) -> hit, object, x, y, z: the pick through the
// level camera and where its ray meets the ground.
int CrossInterfaceRay(lua_State* L);
int ChangeCheckpointPosition(lua_State* L);
// t × the level-time coefficient becomes the time left.
int SetLevelTime(lua_State* L);
int GetPlayerPosition(lua_State* L);
int GetCurrentResolution(lua_State* L);
// x, y, z, object: where the player's weapon aims.
int SetWeaponPos(lua_State* L);
// vehicle, throttle, steering: the driver's inputs.
int SetCarParams(lua_State* L);
// Makes the next checkpoint current and opens the next stage.
int ShowCheckPoint(lua_State* L);

}  // namespace GameFunctions
