// A script state with the game's two function tables, as every script of
// the game has them: chunks run in it and their results come back as
// script text ("nil", "true", numbers to 9 digits), or "error: ..." when
// the chunk raised one.
#pragma once
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "gameapi/GameFunctionTables.h"

class GameScript {
public:
    GameScript() : L(luaL_newstate())
    {
        luaL_openlibs(L);
        for (const luaL_Reg* table : {GetGameFunctionTableA(), GetGameFunctionTableB()})
            for (const luaL_Reg* f = table; f->name; ++f) lua_register(L, f->name, f->func);
    }
    ~GameScript() { lua_close(L); }
    GameScript(const GameScript&) = delete;
    GameScript& operator=(const GameScript&) = delete;

    // An object as the global of that name, the way the game hands objects
    // to scripts.
    void SetHandle(const char* name, void* object)
    {
        lua_pushlightuserdata(L, object);
        lua_setglobal(L, name);
    }

    std::vector<std::string> Run(const std::string& chunk)
    {
        lua_settop(L, 0);
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
            return {std::string("error: ") + lua_tostring(L, -1)};
        std::vector<std::string> results;
        for (int i = 1; i <= lua_gettop(L); ++i) results.push_back(Text(i));
        return results;
    }

    // The numbers a chunk returns (booleans as 1 and 0).
    std::vector<double> Numbers(const std::string& chunk)
    {
        const std::vector<std::string> texts = Run(chunk);
        if (!texts.empty() && texts[0].rfind("error: ", 0) == 0) {
            ADD_FAILURE() << chunk << ": " << texts[0];
            return {};
        }
        std::vector<double> out;
        for (int i = 1; i <= lua_gettop(L); ++i)
            out.push_back(lua_isboolean(L, i) ? lua_toboolean(L, i) : lua_tonumber(L, i));
        return out;
    }

    // The object a chunk returns.
    void* Object(const std::string& chunk)
    {
        Run(chunk);
        return lua_gettop(L) >= 1 && lua_islightuserdata(L, 1) ? lua_touserdata(L, 1) : nullptr;
    }

    lua_State* State() const { return L; }

private:
    std::string Text(int i)
    {
        switch (lua_type(L, i)) {
        case LUA_TNIL: return "nil";
        case LUA_TBOOLEAN: return lua_toboolean(L, i) ? "true" : "false";
        case LUA_TNUMBER: {
            char text[64];
            std::snprintf(text, sizeof text, "%.9g", lua_tonumber(L, i));
            return text;
        }
        case LUA_TSTRING: return lua_tostring(L, i);
        case LUA_TLIGHTUSERDATA: return lua_touserdata(L, i) ? "object" : "null";
        default: return lua_typename(L, lua_type(L, i));
        }
    }

    lua_State* L;
};
