#pragma once
#include <string>

struct lua_State;
class CPManagedObject;

// Objects cross into scripts as light userdata holding the object's
// pointer. A handle read back is checked against the objects not yet
// deleted; an unknown one, or one of another class, reads as null.
void PushHandle(lua_State* L, CPManagedObject* object);
CPManagedObject* ToHandle(lua_State* L, int index);

template <class T>
T* ToObject(lua_State* L, int index)
{
    return dynamic_cast<T*>(ToHandle(L, index));
}

// The references a script holds, counted per object in its state: those
// it took with AddRef and those a function handed it as owned. A script
// gives back only these; other objects are the engine's to release.
void PushOwnedHandle(lua_State* L, CPManagedObject* object);  // pushes and counts one
void CountHeldReference(lua_State* L, CPManagedObject* object);
// False, nothing changed, when the script holds no reference to it.
bool TakeHeldReference(lua_State* L, CPManagedObject* object);

// Handles as decimal text, at full pointer width.
std::string HandleToString(const void* pointer);
void* StringToHandle(const char* text);
