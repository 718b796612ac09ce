#pragma once

struct lua_State;
class CPInterface;

// The game's script functions for menus and displays: interfaces made from
// .int layouts, their windows and texts by name, and the strings table.
// Names an interface does not hold are ignored.
namespace GameFunctions {

// A handle of an interface, or null for anything else.
CPInterface* ArgInterface(lua_State* L, int index);

// CreateInterface (name, n): a loaded interface, materials at layer n + 200;
// the script holds one reference and gives it back with Release.
int CreateInterface(lua_State* L);
// ActivateInterface (interface): shown, following the mouse, at priority 450.
int ActivateInterface(lua_State* L);
int DeactivateInterface(lua_State* L);
// UpdateInterface (interface): drawn this frame, with its light.
int UpdateInterface(lua_State* L);
int UpdateInterfaceBuffers(lua_State* L);
int SetWindowVisible(lua_State* L);
int SetWindowPosition(lua_State* L);
// As SetWindowPosition, half a pixel up and left.
int SetWindowPositionShop(lua_State* L);
int SetTextPosition(lua_State* L);
int SetText(lua_State* L);
// SetTextString (interface, text name, key): the strings table's text.
int SetTextString(lua_State* L);
int GetString(lua_State* L);
// GetChar (code): the one-character text of the low byte; "" for 0.
int GetChar(lua_State* L);
int GetInt(lua_State* L);
// SaveLog (text): does nothing.
int SaveLog(lua_State* L);

}  // namespace GameFunctions
