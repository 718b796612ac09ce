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
    return CPManagedObject::IsKnownObject(object) ? object : nullptr;
}

std::string HandleToString(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIdPTR, reinterpret_cast<std::intptr_t>(pointer));
    return text;
}

void* StringToHandle(const char* text)
{
    // Lenient, like every number read from text: leading blanks, digits, the rest ignored.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(std::strtoll(text, nullptr, 10)));
}
