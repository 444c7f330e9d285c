// What the aiming modules' Lua functions share: three numbers read as a
// vector, and prepareR, which sets the module's own sight matrix (each
// module's library holds its own).
#pragma once

#include "body_frame.h"

extern "C" {
#include <lua.h>
}

// Arguments first, first + 1 and first + 2 as a vector; missing or
// non-numeric ones read as 0.
inline Vector3 toVector3(lua_State* L, int first)
{
    return {lua_tonumber(L, first), lua_tonumber(L, first + 1), lua_tonumber(L, first + 2)};
}

// prepareR(x, y, z, w): the body's orientation quaternion, vector part first.
int prepareR(lua_State* L);
