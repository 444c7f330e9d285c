// The Lua module "FiringSolution": prepareR sets the sight's orientation,
// solve aims the barrel where the round meets the target.
#include "aiming/lua_sight.h"
#include "common/lua_module_export.h"
#include "intercept.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cmath>

namespace {

// The reasons solve gives with nil.
constexpr const char* badInput = "bad input";
constexpr const char* outOfReach = "out of reach";

int noSolution(lua_State* L, const char* reason)
{
    lua_pushnil(L);
    lua_pushstring(L, reason);
    return 2;
}

// solve(p1, p2, p3, u1, u2, u3, o1, o2, o3, k, v0 [, w1, w2, w3])
//   -> azimuth, elevation, range, flightTime, or nil and a reason:
// target position (m) and velocity (m/s) in world axes, offset in body axes
// (m), drag coefficient (1/m), muzzle speed (m/s), shooter velocity in world
// axes (m/s). The offset is added to the aim point at the intercept's
// distance along the barrel, in body axes.
int solve(lua_State* L)
{
    const Engagement engagement{toVector3(L, 1), toVector3(L, 4), toVector3(L, 12), lua_tonumber(L, 10),
                                lua_tonumber(L, 11)};
    const Vector3 offset = toVector3(L, 7);
    if (!describesShot(engagement) || !finite(offset))
        return noSolution(L, badInput);
    Intercept intercept;
    if (!findIntercept(engagement, intercept))
        return noSolution(L, outOfReach);
    const Vector3 along = toBody(sightMatrix, intercept.distance * intercept.direction);
    const Vector3 aim{along.v1 + offset.v1, along.v2 + offset.v2, along.v3 + offset.v3};
    const AimingSolution solution = fromBodyVector(aim, length(engagement.target));
    // Only an orientation of NaN or infinities leaves a result not finite.
    if (!std::isfinite(solution.azimuth) || !std::isfinite(solution.elevation))
        return noSolution(L, badInput);
    lua_pushnumber(L, solution.azimuth);
    lua_pushnumber(L, solution.elevation);
    lua_pushnumber(L, solution.range);
    lua_pushnumber(L, intercept.flightTime);
    return 4;
}

const luaL_Reg firingSolutionFunctions[] = {
    {"prepareR", prepareR},
    {"solve", solve},
    {nullptr, nullptr},
};

} // namespace

LUA_MODULE_EXPORT int luaopen_FiringSolution(lua_State* L)
{
    luaL_register(L, "FiringSolution", firingSolutionFunctions);
    return 1;
}
