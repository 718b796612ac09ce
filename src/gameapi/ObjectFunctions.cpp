#include "gameapi/ObjectFunctions.h"

#include <string>

#include "game/AnimationStart.h"
#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "gameapi/ScriptArgs.h"
#include "platform/physics/PhysicsBody.h"
#include "script/CPLuaScript.h"
#include "script/ScriptHandles.h"

namespace GameFunctions {

namespace {

// The rigid body of an object; null for none, or for an animated body only.
plat::PhysicsRigidBody* RigidBodyOf(CPGameObject* object)
{
    if (!object) return nullptr;
    const CPPtr<CPPhysicData> data = object->GetPhysicData();
    return data ? data->rigidBody : nullptr;
}

}  // namespace

int Jump(lua_State* L)
{
    CPGameObject* object = ToObject<CPGameObject>(L, 1);
    plat::PhysicsRigidBody* body = RigidBodyOf(object);
    if (!body) return 0;
    const Vector3& at = object->GetPosition();
    body->ApplyImpulse({3 * ArgFloat(L, 2), 3 * ArgFloat(L, 3), 3 * ArgFloat(L, 4)}, {at.x, at.y, at.z});
    return 0;
}

int IsRigid(lua_State* L)
{
    lua_pushboolean(L, RigidBodyOf(ToObject<CPGameObject>(L, 1)) != nullptr);
    return 1;
}

int StartAnimation(lua_State* L)
{
    AnimationStart request;
    request.name = ArgText(L, 2);
    request.speed = 1.0f;
    request.repeatCount = ArgInt(L, 3);
    request.notifyScript = ToObject<CPLuaScript>(L, 4);
    request.firstReportFrame = -1;
    request.secondReportFrame = -1;
    request.startDelay = 0;
    if (CPGameObject* object = ToObject<CPGameObject>(L, 1)) object->StartAnimation(request, false);
    return 0;
}

int FindObject(lua_State* L)
{
    // The name is checked before anything else, a null object included.
    const std::string name = ArgCheckedText(L, 2);
    CPGameObject* object = ToObject<CPGameObject>(L, 1);
    CPPtr<CPGameObject> found = object ? object->FindChild(name) : CPPtr<CPGameObject>();
    // The script's reference, given back with Release.
    if (found) found->AddRef();
    PushOwnedHandle(L, found.Get());
    return 1;
}

}  // namespace GameFunctions
