// Three Lua arguments read as a vector, as every aiming module reads them.
#pragma once

#include "body_frame.h"

extern "C" {
#include <lua.h>
}

// Arguments first, first + 1 and first + 2 as a vector; numbers and
// numeric strings read as Lua converts them, anything else as 0.
inline Vector3 toVector3(lua_State* L, int first)
{
    return {lua_tonumber(L, first), lua_tonumber(L, first + 1), lua_tonumber(L, first + 2)};
}
