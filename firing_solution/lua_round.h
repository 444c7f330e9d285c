// setRound's round table read from Lua: mass, calibre, drag ("G1", "G7" or
// a list of {mach, cd} rows) and formFactor (default 1).
#pragma once

#include "round.h"

extern "C" {
#include <lua.h>
}

// The round at `index`, or the reason it describes none (and `round` then
// partly written).
const char* readRound(lua_State* L, int index, Round& round);
