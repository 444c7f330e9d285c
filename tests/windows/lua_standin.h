// A minimal stand-in for the host's lua.dll, with just the functions the
// modules call, for the Windows suite under Wine, where each call's
// arguments and results are to be read back exactly. The state is a plain
// record of the arguments of the next call (all numbers), the results
// pushed (numbers, nil and strings), the last table registered and the
// last field set in it. Never shipped; the modules' Lua behaviour is the
// Linux suite's, and the guide's lines run in the real Lua 5.1
// (check_guide_lua.sh).
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

constexpr int standinMaxArguments = 20;
constexpr int standinMaxResults = 12;

// What a result is: a number (in `results`), nil, a string (in
// `strings`), or a boolean (in `results`, 1 or 0).
enum class StandinValue { number, nil, string, boolean };

struct lua_State {
    int argumentCount;
    double arguments[standinMaxArguments];
    int resultCount;
    double results[standinMaxResults];
    StandinValue kinds[standinMaxResults];
    const char* strings[standinMaxResults];
    const char* registeredName;
    const luaL_Reg* registered;
    // The last field set in the registered table: its name and string.
    const char* fieldName;
    const char* fieldValue;
};
