#pragma once
// Script functions called the way scripts call them, from a real Lua state:
// one function on its own, or chunks with the game's function tables.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "gameapi/GameFunctionTables.h"

// Calls a script function on its own with arguments written as script
// values; the results come back as script text ("nil", "true", tables as
// "{a,b}"), or "error: ..." when the call raised one.
class LuaCall {
public:
    LuaCall() : L(luaL_newstate()) {}
    ~LuaCall() { lua_close(L); }
    LuaCall(const LuaCall&) = delete;
    LuaCall& operator=(const LuaCall&) = delete;

    lua_State* State() const { return L; }

    // The game's two function tables as every game script has them, for
    // chunks that call several functions.
    void RegisterGameFunctions()
    {
        for (const luaL_Reg* table : {GetGameFunctionTableA(), GetGameFunctionTableB()})
            for (const luaL_Reg* f = table; f->name; ++f) lua_register(L, f->name, f->func);
    }

    // An object as the global of that name, as the game hands objects to
    // scripts.
    void SetHandle(const char* name, void* object)
    {
        lua_pushlightuserdata(L, object);
        lua_setglobal(L, name);
    }

    // Runs a chunk; its results as script text, or "error: ..." when it
    // raised one.
    std::vector<std::string> Run(const std::string& chunk)
    {
        lua_settop(L, 0);
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
            return {std::string("error: ") + lua_tostring(L, -1)};
        std::vector<std::string> results;
        for (int i = 1; i <= lua_gettop(L); ++i) results.push_back(Text(i));
        return results;
    }

    // The numbers a chunk returns (booleans as 1 and 0); none, and a test
    // failure, when it raised an error.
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

    // The object a chunk returns first; null for anything else.
    void* Object(const std::string& chunk)
    {
        Run(chunk);
        return lua_gettop(L) >= 1 && lua_islightuserdata(L, 1) ? lua_touserdata(L, 1) : nullptr;
    }

    std::vector<std::string> Call(lua_CFunction f, const std::string& args = "")
    {
        lua_settop(L, 0);
        lua_pushcfunction(L, f);
        const std::string chunk = "return " + (args.empty() ? std::string("nil") : args);
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) return {"bad args"};
        const int argCount = args.empty() ? 0 : lua_gettop(L) - 1;
        if (args.empty()) lua_settop(L, 1);
        if (lua_pcall(L, argCount, LUA_MULTRET, 0) != 0) return {std::string("error: ") + lua_tostring(L, -1)};
        std::vector<std::string> results;
        for (int i = 1; i <= lua_gettop(L); ++i) results.push_back(Text(i));
        return results;
    }

private:
    std::string Text(int i)
    {
        switch (lua_type(L, i)) {
        case LUA_TNIL: return "nil";
        case LUA_TBOOLEAN: return lua_toboolean(L, i) ? "true" : "false";
        case LUA_TNUMBER: {
            char text[64];
            std::snprintf(text, sizeof text, "%.14g", lua_tonumber(L, i));
            return text;
        }
        case LUA_TSTRING: return lua_tostring(L, i);
        case LUA_TTABLE: {
            std::string text = "{";
            for (int k = 1;; ++k) {
                lua_rawgeti(L, i, k);
                if (lua_isnil(L, -1)) {
                    lua_pop(L, 1);
                    break;
                }
                text += (k > 1 ? "," : "") + std::string(lua_tostring(L, -1));
                lua_pop(L, 1);
            }
            return text + "}";
        }
        case LUA_TLIGHTUSERDATA: return lua_touserdata(L, i) ? "object" : "null";
        default: return lua_typename(L, lua_type(L, i));
        }
    }

    lua_State* L;
};

using Values = std::vector<std::string>;
