// A minimal stand-in for the host's lua.dll, with just the functions the
// modules call, for the Windows suite under Wine: Lua 5.1 for Windows
// cannot be had here. The state is a plain record of the arguments of the
// next call, the results pushed (numbers, nil and strings) and the last table registered. Never shipped;
// the modules' real Lua behaviour is covered by the Linux suite.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

constexpr int standinMaxArguments = 20;
constexpr int standinMaxResults = 12;

// What a result is: a number (in `results`), nil, or a string (in `strings`).
enum class StandinValue { number, nil, string };

struct lua_State {
    int argumentCount;
    double arguments[standinMaxArguments];
    int resultCount;
    double results[standinMaxResults];
    StandinValue kinds[standinMaxResults];
    const char* strings[standinMaxResults];
    const char* registeredName;
    const luaL_Reg* registered;
};
