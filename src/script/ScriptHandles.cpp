/*
 * Passes engine objects into Lua as light userdata and reads them back only while
 * CPManagedObject::IsKnownObject still accepts the pointer. Each Lua state keeps a registry table
 * of per-object counts of the references its scripts hold. PushOwnedHandle adds one to that count
 * before pushing. TakeHeldReference removes one and deletes the entry when the count reaches zero.
 * Handles also travel as signed decimal text.
 */
#include "script/ScriptHandles.h"

#include <lua.hpp>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "core/CPManagedObject.h"

void PushHandle(lua_State* L, CPManagedObject* object)
{
    lua_pushlightuserdata(L, object);
}

CPManagedObject* ToHandle(lua_State* L, int index)
{
    if (!lua_islightuserdata(L, index)) return nullptr;
    auto* object = static_cast<CPManagedObject*>(lua_touserdata(L, index));
    // A pointer that IsKnownObject rejects reads as null, so a handle to an object the engine no
    // longer knows is never returned.
    return CPManagedObject::IsKnownObject(object) ? object : nullptr;
}

namespace {

// The registry key of the held-reference table.
char g_heldKey;

// Pushes the table (created on first use).
void PushHeldTable(lua_State* L)
{
    // The address of g_heldKey is the registry key, and lua_rawget bypasses any metatable on the
    // registry.
    lua_pushlightuserdata(L, &g_heldKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &g_heldKey);
    // The copy is stored in the registry, and the original stays on top of the stack for the
    // caller.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

void PushOwnedHandle(lua_State* L, CPManagedObject* object)
{
    if (object) CountHeldReference(L, object);
    PushHandle(L, object);
}

void CountHeldReference(lua_State* L, CPManagedObject* object)
{
    PushHeldTable(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    // An object with no entry reads as nil, and lua_tonumber turns that into 0, so the first count
    // stores 1.
    const lua_Number held = lua_tonumber(L, -1);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, object);
    lua_pushnumber(L, held + 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool TakeHeldReference(lua_State* L, CPManagedObject* object)
{
    PushHeldTable(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    const lua_Number held = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // The table is popped before returning, so the stack is left as it was found.
    if (held < 1) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushlightuserdata(L, object);
    // Held 2 becomes 1, and held 1 stores nil, which removes the key instead of keeping a zero
    // entry.
    if (held > 1) lua_pushnumber(L, held - 1);
    else lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return true;
}

std::string HandleToString(const void* pointer)
{
    char text[32];
    // Signed intptr_t in decimal fits easily in 32 characters, even for a 64-bit pointer.
    std::snprintf(text, sizeof text, "%" PRIdPTR, reinterpret_cast<std::intptr_t>(pointer));
    return text;
}

void* StringToHandle(const char* text)
{
    // Lenient, like every number read from text: leading blanks, digits, the rest ignored.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(std::strtoll(text, nullptr, 10)));
}
