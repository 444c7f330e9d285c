// The Lua module "Quessar": prepareR sets the sight's orientation, the two
// calc functions aim with it.
#include "aiming/aiming_solutions.h"
#include "common/lua_module_export.h"
#include "common/module_version.h"
#include "lua_sight.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

int pushSolution(lua_State* L, AimingSolution solution)
{
    lua_pushnumber(L, solution.azimuth);
    lua_pushnumber(L, solution.elevation);
    lua_pushnumber(L, solution.range);
    return 3;
}

// calcAzAndEl(p1, p2, p3, u1, u2, u3, o1, o2, o3, k, v0) -> azimuth, elevation, range:
// position (m) and velocity (m/s) in world axes, offset in body axes (m),
// drag coefficient (1/m), muzzle speed (m/s).
int calcAzAndEl(lua_State* L)
{
    return pushSolution(L, aimAtLeadPoint(sightMatrix, toVector3(L, 1), toVector3(L, 4), toVector3(L, 7),
                                          lua_tonumber(L, 10), lua_tonumber(L, 11)));
}

// calcAzAndElDirect(p1, p2, p3) -> azimuth, elevation, range.
int calcAzAndElDirect(lua_State* L)
{
    return pushSolution(L, aimDirect(sightMatrix, toVector3(L, 1)));
}

const luaL_Reg quessarFunctions[] = {
    {"prepareR", prepareR},
    {"calcAzAndEl", calcAzAndEl},
    {"calcAzAndElDirect", calcAzAndElDirect},
    {nullptr, nullptr},
};

} // namespace

LUA_MODULE_EXPORT int luaopen_Quessar(lua_State* L)
{
    luaL_register(L, "Quessar", quessarFunctions);
    setModuleVersion(L);
    return 1;
}
