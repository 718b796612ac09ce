/*
 * Script functions on interfaces held by script handles: ArgInterface turns an argument into a
 * CPInterface or null, and each function does nothing for null. CreateInterface is the one that
 * makes an interface; the others pass a window or text name and values to it, or fetch texts from
 * the game data's strings table.
 */
#include "gameapi/InterfaceFunctions.h"

#include <lua.hpp>

#include "core/CPPtr.h"
#include "game/CPGameData.h"
#include "gameapi/ScriptArgs.h"
#include "script/ScriptHandles.h"
#include "ui/CPInterface.h"

namespace GameFunctions {

CPInterface* ArgInterface(lua_State* L, int index)
{
    return ToObject<CPInterface>(L, index);
}

int CreateInterface(lua_State* L)
{
    const std::string name = ArgText(L, 1);
    CPPtr<CPInterface> face = new CPInterface();
    face->Load(name, ArgInt(L, 2));
    // The script's reference, given back with Release.
    face->AddRef();
    // When face goes out of scope the CPPtr's reference goes, leaving the script's as the one that
    // keeps the interface.
    PushOwnedHandle(L, face.Get());
    return 1;
}

int ActivateInterface(lua_State* L)
{
    if (CPInterface* face = ArgInterface(L, 1)) face->Activate(450);
    return 0;
}

int DeactivateInterface(lua_State* L)
{
    if (CPInterface* face = ArgInterface(L, 1)) face->Deactivate();
    return 0;
}

int UpdateInterface(lua_State* L)
{
    if (CPInterface* face = ArgInterface(L, 1)) face->Draw();
    return 0;
}

int UpdateInterfaceBuffers(lua_State* L)
{
    if (CPInterface* face = ArgInterface(L, 1)) face->RebuildBuffers();
    return 0;
}

int SetWindowVisible(lua_State* L)
{
    if (CPInterface* face = ArgInterface(L, 1)) face->ShowWindow(ArgText(L, 2), lua_toboolean(L, 3) != 0);
    return 0;
}

int SetWindowPosition(lua_State* L)
{
    if (CPInterface* face = ArgInterface(L, 1)) face->SetWindowPosition(ArgText(L, 2), ArgFloat(L, 3), ArgFloat(L, 4));
    return 0;
}

int SetWindowPositionShop(lua_State* L)
{
    // Both coordinates lose 0.5: (100, 40) places the window at (99.5, 39.5).
    if (CPInterface* face = ArgInterface(L, 1))
        face->SetWindowPosition(ArgText(L, 2), ArgFloat(L, 3) - 0.5f, ArgFloat(L, 4) - 0.5f);
    return 0;
}

int SetTextPosition(lua_State* L)
{
    CPInterface* face = ArgInterface(L, 1);
    if (!face) return 0;
    // An unknown text name gives null and nothing changes; a found element's coordinates are
    // written directly.
    if (SPTextElement* text = face->FindText(ArgText(L, 2))) {
        text->x = ArgFloat(L, 3);
        text->y = ArgFloat(L, 4);
    }
    return 0;
}

int SetText(lua_State* L)
{
    if (CPInterface* face = ArgInterface(L, 1)) face->SetText(ArgText(L, 2), ArgText(L, 3));
    return 0;
}

int SetTextString(lua_State* L)
{
    CPInterface* face = ArgInterface(L, 1);
    CPGameData* data = GetGameData();
    // Without game data the text is left as it was.
    if (face && data) face->SetText(ArgText(L, 2), data->GetText(ArgText(L, 3)));
    return 0;
}

int GetString(lua_State* L)
{
    CPGameData* data = GetGameData();
    PushText(L, data ? data->GetText(ArgText(L, 1)) : std::string());
    return 1;
}

int GetChar(lua_State* L)
{
    // Only the low byte counts: 321 becomes 65, giving "A"; 256 becomes 0.
    const char byte = static_cast<char>(ArgInt(L, 1) & 0xFF);
    // std::string(1, 0) would be a one-character text holding a zero byte, so 0 gives an empty
    // text instead.
    PushText(L, byte ? std::string(1, byte) : std::string());
    return 1;
}

int GetInt(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(ArgInt(L, 1)));
    return 1;
}

int SaveLog(lua_State* L)
{
    ArgText(L, 1);
    return 0;
}

}  // namespace GameFunctions
