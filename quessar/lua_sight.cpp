/*
 * prepareR turns four Lua numbers into the sight matrix the aiming functions read.
 */
#include "lua_sight.h"

SightMatrix sightMatrix{};

int prepareR(lua_State* L)
{
    sightMatrix = sightMatrixFromQuaternion(lua_tonumber(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3),
                                            lua_tonumber(L, 4));
    return 0;
}
