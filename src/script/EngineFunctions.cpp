/*
 * Holds the thirty engine functions that scripts call, listed in kEngineFunctions.
 * InstallScriptFunctions hands this table and two game tables to CPLuaScript, and every new script
 * state then registers them as globals. Handles given by a script become objects through ToHandle
 * and ToObject. References a script takes with AddRef or LoadRenderObject are counted per state,
 * so Release can give back only those. Commands go through GetScriptManager, and each command
 * function does nothing when no manager exists.
 */
#include "script/EngineFunctions.h"

#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPManagedObject.h"
#include "files/CPTokenizer.h"
#include "game/CPGameObject.h"
#include "gameapi/GameFunctionTables.h"
#include "platform/math/Matrix.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPModelLoader.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/ScriptHandles.h"
#include "script/ScriptNumbers.h"
#include "Sound/CPMusic.h"
#include "ui/CPInterface.h"

// Every function here checks what it is given: a nil, a wrong type or a
// handle of an object already deleted makes it do nothing and give its
// empty result. Required texts still raise the argument error, which ends
// only the calling script.

CPLuaScript* GetObjectScript(CPManagedObject* object)
{
    // A game object answers with its own script, and a script with itself. Any other object gives
    // null.
    if (auto* gameObject = dynamic_cast<CPGameObject*>(object)) return gameObject->GetScript().Get();
    return dynamic_cast<CPLuaScript*>(object);
}

namespace {

int GetDeltaTime(lua_State* L)
{
    lua_pushnumber(L, g_frameTime);
    return 1;
}

int AddRef(lua_State* L)
{
    if (CPManagedObject* object = ToHandle(L, 1)) {
        object->AddRef();
        // The count is kept per state so that a later Release can be matched against it.
        CountHeldReference(L, object);
    }
    return 0;
}

int DumpObjects(lua_State*)
{
    CPManagedObject::DumpObjects();
    return 0;
}

int Release(lua_State* L)
{
    CPManagedObject* object = ToHandle(L, 1);
    if (!object) return 0;
    // A release beyond what the script holds would free what the engine
    // still uses.
    if (!TakeHeldReference(L, object)) {
        // The reference is left untouched, and only a warning is logged.
        GetLog()->Write(kLogWarning, "Release of a %s the script holds no reference to is ignored\n",
                        object->GetTypeName().c_str());
        return 0;
    }
    object->Release();
    return 0;
}

int SendCommandByName(lua_State* L)
{
    // All three texts are required. A missing one raises the argument error before anything is
    // sent.
    const char* name = luaL_checkstring(L, 1);
    const char* command = luaL_checkstring(L, 2);
    const char* params = luaL_checkstring(L, 3);
    if (CPScriptManager* manager = GetScriptManager()) manager->SendCommandByName(name, command, params);
    return 0;
}

int SendCommandByObject(lua_State* L)
{
    CPManagedObject* object = ToHandle(L, 1);
    const char* command = luaL_checkstring(L, 2);
    const char* params = luaL_checkstring(L, 3);
    CPScriptManager* manager = GetScriptManager();
    // An object that is neither a game object nor a script yields a null script, and the manager
    // then sends nothing.
    if (object && manager) manager->SendCommandByObject(GetObjectScript(object), command, params);
    return 0;
}

int SendCommandByCategory(lua_State* L)
{
    const char* category = luaL_checkstring(L, 1);
    const char* command = luaL_checkstring(L, 2);
    const char* params = luaL_checkstring(L, 3);
    if (CPScriptManager* manager = GetScriptManager())
        manager->SendCommandByCategory(category, command, params);
    return 0;
}

int SetNextCommand(lua_State* L)
{
    CPLuaScript* script = ToObject<CPLuaScript>(L, 1);
    // False when the argument is not a script or its queue is empty.
    lua_pushboolean(L, script && script->SetNextCommand());
    return 1;
}

int GetCurrentCommand(lua_State* L)
{
    CPLuaScript* script = ToObject<CPLuaScript>(L, 1);
    const ScriptCommand* command = script ? script->GetCurrentCommand() : nullptr;
    // With no current command nothing is returned, so the script sees nil.
    if (!command) return 0;
    lua_pushstring(L, command->name.c_str());
    return 1;
}

int GetCurrentParams(lua_State* L)
{
    CPLuaScript* script = ToObject<CPLuaScript>(L, 1);
    const ScriptCommand* command = script ? script->GetCurrentCommand() : nullptr;
    if (!command) return 0;
    const int count = static_cast<int>(command->params.size());
    // When the stack cannot grow by the whole count, no parameters are returned at all.
    if (!lua_checkstack(L, count)) return 0;
    for (const std::string& param : command->params) lua_pushlstring(L, param.data(), param.size());
    return count;
}

int PointerToString(lua_State* L)
{
    const std::string text = HandleToString(lua_touserdata(L, 1));
    lua_pushstring(L, text.c_str());
    return 1;
}

int StringToPointer(lua_State* L)
{
    lua_pushlightuserdata(L, StringToHandle(luaL_checkstring(L, 1)));
    return 1;
}

int SetPTransformation(lua_State* L)
{
    CPGameObject* object = ToObject<CPGameObject>(L, 1);
    if (!object) return 0;
    // A missing or non-number argument reads as 0. Arguments 2 to 4 are the translation, and 5 to
    // 7 are yaw, pitch and roll.
    const auto number = [L](int i) { return static_cast<float>(lua_tonumber(L, i)); };
    const plat::Matrix rotation = plat::MatrixRotationYawPitchRoll(number(5), number(6), number(7));
    // The rotation is multiplied before the translation.
    object->SetParentMatrix(rotation * plat::MatrixTranslation(number(2), number(3), number(4)));
    // The bounds are marked invalid and the object dirty before UpdateTransform, so the new parent
    // matrix is taken in.
    object->SetBoundsValid(false);
    object->SetDirty();
    object->UpdateTransform();
    return 0;
}

int CheckString(lua_State* L)
{
    // Raises the argument error unless the first argument is text or a number.
    luaL_checkstring(L, 1);
    lua_pushvalue(L, lua_gettop(L));
    return 1;
}

int GetChildObject(lua_State* L)
{
    CPGameObject* object = ToObject<CPGameObject>(L, 1);
    const char* name = luaL_checkstring(L, 2);
    CPGameObject* found = nullptr;
    if (object) {
        std::vector<CPPtr<CPGameObject>> objects;
        object->CollectObjects(objects);
        // Takes the first collected object whose name matches exactly.
        for (const CPPtr<CPGameObject>& candidate : objects)
            if (candidate->GetName() == name) {
                found = candidate.Get();
                break;
            }
    }
    PushHandle(L, found);
    return 1;
}

int SetVisible(lua_State* L)
{
    // Lua truth applies: nil and false hide the object, and any other value shows it, 0 included.
    if (CPGameObject* object = ToObject<CPGameObject>(L, 1)) object->SetVisible(lua_toboolean(L, 2) != 0);
    return 0;
}

int SetCollision(lua_State* L)
{
    if (CPGameObject* object = ToObject<CPGameObject>(L, 1)) object->SetCollision(lua_toboolean(L, 2) != 0);
    return 0;
}

int SplitString(lua_State* L)
{
    const char* text = luaL_checkstring(L, 1);
    const char* separator = luaL_checkstring(L, 2);
    CPTokenizer fields(text, separator, true);
    std::string field;
    int count = 0;
    // For example, SplitString("a,b", ",") returns "a" and "b". The split stops early when the
    // stack cannot grow.
    while (fields.NextToken(field)) {
        if (!lua_checkstack(L, 1)) break;
        lua_pushlstring(L, field.data(), field.size());
        ++count;
    }
    return count;
}

// The script owns one reference of the model and gives it back with Release.
int LoadRenderObject(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const std::int32_t base = CheckedIntArg(L, 2);
    CPPtr<CPGameObject> model;
    // Without a model loader the model stays null.
    if (g_modelLoader) g_modelLoader->LoadModel(model, name, base);
    // The reference added here is the one the script owns, and it is given back with Release.
    if (model) model->AddRef();
    PushOwnedHandle(L, model.Get());
    return 1;
}

int DrawDynamicObject(lua_State* L)
{
    CPGameObject* object = ToObject<CPGameObject>(L, 1);
    CPRender* render = g_render;
    if (!object || !render) return 0;
    // The object is drawn only when a render block exists.
    if (CPPtr<CPRenderBlock> block = render->GetRenderBlock()) block->AddObject(object);
    return 0;
}

// The report script is held by the animation it is told about.
int SetAnimation(lua_State* L)
{
    CPGameObject* object = ToObject<CPGameObject>(L, 1);
    if (!object) return 0;
    AnimationStart request;
    const char* name = lua_tostring(L, 2);
    request.name = name ? name : "";
    // Speed reads as 0 when missing. The second report frame is always -1, and the start delay is
    // always 0.
    request.speed = static_cast<float>(lua_tonumber(L, 3));
    request.repeatCount = IntArg(L, 4);
    request.firstReportFrame = IntArg(L, 5);
    // A nil or non-script argument leaves no script to notify.
    request.notifyScript = ToObject<CPLuaScript>(L, 6);
    request.secondReportFrame = -1;
    request.startDelay = 0;
    object->StartAnimation(request, false);
    return 0;
}

int GetParentObject(lua_State* L)
{
    CPGameObject* object = ToObject<CPGameObject>(L, 1);
    PushHandle(L, object ? object->GetParent() : nullptr);
    return 1;
}

int ActivateObject(lua_State* L)
{
    if (CPGameObject* object = ToObject<CPGameObject>(L, 1))
        object->Activate(IntArg(L, 2));
    return 0;
}

int DeactivateObject(lua_State* L)
{
    if (CPGameObject* object = ToObject<CPGameObject>(L, 1)) object->Deactivate();
    return 0;
}

int SetFade(lua_State* L)
{
    // A missing or non-number fade reads as 0.
    if (CPRender* render = g_render) render->SetFade(static_cast<float>(lua_tonumber(L, 1)));
    return 0;
}

// A locked button leaves the mouse's notice at once: when it is the hot
// element it is told of the mouse at (0, 0) and the next move finds the hot
// element anew.
int LockButton(lua_State* L)
{
    CPInterface* face = ToObject<CPInterface>(L, 1);
    const char* name = lua_tostring(L, 2);
    if (!face || !name) return 0;
    CPWindow* window = face->FindWindow(name);
    if (!window) return 0;
    window->SetEnabled(false);
    if (face->GetHotWindow().Get() == window) {
        // The interface buffers are rebuilt only when the mouse-enter call reports true.
        if (window->OnMouseEnter(0, 0)) face->RebuildBuffers();
        face->ClearHotWindow();
    }
    return 0;
}

int UnlockButton(lua_State* L)
{
    CPInterface* face = ToObject<CPInterface>(L, 1);
    const char* name = lua_tostring(L, 2);
    if (!face || !name) return 0;
    if (CPWindow* window = face->FindWindow(name)) {
        window->SetEnabled(true);
        face->InvalidateHover();
    }
    return 0;
}

int KillAllTasks(lua_State*)
{
    if (CPKernel* kernel = CPKernel::Get()) kernel->KillAllTasks();
    return 0;
}

int ToInt(lua_State* L)
{
    // Truncates toward zero, so -2.7 gives -2, and a non-number gives 0.
    lua_pushnumber(L, std::trunc(lua_tonumber(L, 1)));
    return 1;
}

// A name that is neither text nor a number asks for nothing.
int PlayMusic(lua_State* L)
{
    const char* name = lua_tostring(L, 1);
    // lua_tostring converts numbers, so PlayMusic(3) asks for the music named "3".
    if (name && g_music) g_music->PlayMusic(name, true);
    return 0;
}

// The thirty rows, in row order.
const luaL_Reg kEngineFunctions[] = {
    {"GetDeltaTime", GetDeltaTime},
    {"AddRef", AddRef},
    {"DumpObjects", DumpObjects},
    {"Release", Release},
    {"SendCommandByName", SendCommandByName},
    {"SendCommandByObject", SendCommandByObject},
    {"SendCommandByCategory", SendCommandByCategory},
    {"SetNextCommand", SetNextCommand},
    {"GetCurrentCommand", GetCurrentCommand},
    {"GetCurrentParams", GetCurrentParams},
    {"PointerToString", PointerToString},
    {"StringToPointer", StringToPointer},
    {"SetPTransformation", SetPTransformation},
    {"CheckString", CheckString},
    {"GetChildObject", GetChildObject},
    {"SetVisible", SetVisible},
    {"SetCollision", SetCollision},
    {"SplitString", SplitString},
    {"LoadRenderObject", LoadRenderObject},
    {"DrawDynamicObject", DrawDynamicObject},
    {"SetAnimation", SetAnimation},
    {"GetParentObject", GetParentObject},
    {"ActivateObject", ActivateObject},
    {"DeactivateObject", DeactivateObject},
    {"SetFade", SetFade},
    {"LockButton", LockButton},
    {"UnlockButton", UnlockButton},
    {"KillAllTasks", KillAllTasks},
    {"ToInt", ToInt},
    {"PlayMusic", PlayMusic},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* GetEngineFunctionTable()
{
    // The array ends with a null row, as the registration loop requires.
    return kEngineFunctions;
}

void InstallScriptFunctions()
{
    // Tables are registered in this order, so a later table's function replaces an earlier global
    // of the same name.
    CPLuaScript::SetFunctionTables({GetEngineFunctionTable(), GetGameFunctionTableA(), GetGameFunctionTableB()});
}
