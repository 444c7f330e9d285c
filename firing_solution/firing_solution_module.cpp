// The Lua module "FiringSolution": prepareR sets the sight's orientation,
// setWind the air's velocity, solve aims the barrel where the round meets
// the target.
#include "aiming/lua_vector.h"
#include "common/lua_module_export.h"
#include "intercept.h"
#include "orientation.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// The module's state, shared by every Lua state of the process: no
// orientation until the first prepareR, still air until the first setWind.
Orientation orientation{};
Vector3 wind{0, 0, 0};

// The reasons solve gives with nil.
constexpr const char* badInput = "bad input";
constexpr const char* outOfReach = "out of reach";
constexpr const char* noOrientation = "no orientation";

int noSolution(lua_State* L, const char* reason)
{
    lua_pushnil(L);
    lua_pushstring(L, reason);
    return 2;
}

// prepareR(x, y, z, w): the body's orientation quaternion, vector part first.
int prepareR(lua_State* L)
{
    orientation = orientationOf(lua_tonumber(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3), lua_tonumber(L, 4));
    return 0;
}

// setWind(x, y, z): the air's velocity, world axes, m/s.
int setWind(lua_State* L)
{
    wind = toVector3(L, 1);
    return 0;
}

// solve(p1, p2, p3, u1, u2, u3, o1, o2, o3, k, v0 [, w1, w2, w3 [, a1, a2, a3]])
//   -> azimuth, elevation, range, flightTime, or nil and a reason:
// target position (m) and velocity (m/s) in world axes, offset in body axes
// (m), drag coefficient (1/m), muzzle speed (m/s), shooter velocity in world
// axes (m/s), target acceleration in world axes (m/s^2). The offset is
// added to the aim point at the intercept's distance along the barrel, in
// body axes.
int solve(lua_State* L)
{
    const Engagement engagement = engagementOf(toVector3(L, 1), toVector3(L, 4), toVector3(L, 15), toVector3(L, 12),
                                               lua_tonumber(L, 10), lua_tonumber(L, 11), wind);
    const Vector3 offset = toVector3(L, 7);
    if (!describesShot(engagement, offset))
        return noSolution(L, badInput);
    if (!orientation.known)
        return noSolution(L, noOrientation);
    const Intercept intercept = findIntercept(engagement);
    if (!intercept.found)
        return noSolution(L, outOfReach);
    const Vector3 aim = toBody(orientation.matrix, intercept.distance * intercept.direction) + offset;
    const AimingSolution solution = fromBodyVector(aim, length(engagement.target));
    lua_pushnumber(L, solution.azimuth);
    lua_pushnumber(L, solution.elevation);
    lua_pushnumber(L, solution.range);
    lua_pushnumber(L, intercept.flightTime);
    return 4;
}

const luaL_Reg firingSolutionFunctions[] = {
    {"prepareR", prepareR},
    {"setWind", setWind},
    {"solve", solve},
    {nullptr, nullptr},
};

} // namespace

LUA_MODULE_EXPORT int luaopen_FiringSolution(lua_State* L)
{
    luaL_register(L, "FiringSolution", firingSolutionFunctions);
    return 1;
}
