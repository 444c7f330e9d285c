// The Lua module "FiringSolution": prepareR sets the sight's orientation,
// setWind the air's velocity, solve aims the barrel where the round meets
// the target; track, predict and forget keep the tracks of targets from
// their positions, and aim solves against a track's estimate.
#include "aim_history.h"
#include "aiming/aiming_solutions.h"
#include "aiming/lua_vector.h"
#include "common/lua_module_export.h"
#include "common/module_version.h"
#include "first_search.h"
#include "orientation.h"
#include "restart.h"
#include "tracker.h"

#include <array>
#include <cmath>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// The module's state, shared by every Lua state of the process: no
// orientation until the first prepareR, still air until the first setWind,
// no tracks until the first track; beside each track, in its slot, the
// last aims at it, for the next to start from.
Orientation orientation{};
Vector3 wind{0, 0, 0};
Tracker tracker{};
std::array<AimHistory, trackCount> aimHistories{};

// The reasons solve gives with nil.
constexpr const char* badInput = "bad input";
constexpr const char* outOfReach = "out of reach";
constexpr const char* noOrientation = "no orientation";
constexpr const char* noTrack = "no track";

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

// The firing solution's four results, or nil and a reason; where a track's
// aims are given, starting from its last, and kept as its next aim's start.
int firingSolution(lua_State* L, const Engagement& engagement, Vector3 offset, AimHistory* aims = nullptr,
                   double time = 0)
{
    if (!describesShot(engagement, offset))
        return noSolution(L, badInput);
    if (!orientation.known)
        return noSolution(L, noOrientation);
    Intercept intercept = Intercept::none();
    if (aims && aims->count > 0)
        intercept = interceptNear(engagement, leadAt(*aims, time));
    const bool followed = intercept.found;
    if (!intercept.found)
        intercept = findIntercept(engagement);
    if (aims)
        remember(*aims, intercept, followed, time);
    if (!intercept.found)
        return noSolution(L, outOfReach);
    const AimingSolution solution =
        aimWithOffset(orientation.matrix, intercept.distance * intercept.direction, offset, length(engagement.target));
    lua_pushnumber(L, solution.azimuth);
    lua_pushnumber(L, solution.elevation);
    lua_pushnumber(L, solution.range);
    lua_pushnumber(L, intercept.flightTime);
    return 4;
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
    return firingSolution(L,
                          engagementOf(toVector3(L, 1), toVector3(L, 4), toVector3(L, 15), toVector3(L, 12),
                                       lua_tonumber(L, 10), lua_tonumber(L, 11), wind),
                          toVector3(L, 7));
}

int pushEstimate(lua_State* L, const TrackEstimate& e)
{
    for (const Vector3 v : {e.position, e.velocity, e.acceleration}) {
        lua_pushnumber(L, v.v1);
        lua_pushnumber(L, v.v2);
        lua_pushnumber(L, v.v3);
    }
    lua_pushnumber(L, e.span);
    return 10;
}

// A track's id is a number, or a string Lua reads as one: anything else
// (nil, a name, a table) would read as 0 and merge into that track.
bool namesTrack(lua_State* L)
{
    return lua_isnumber(L, 1) != 0;
}

// track(id, t, x, y, z [, sigma]) -> x, y, z, vx, vy, vz, ax, ay, az, span,
// or nil and a reason: one observed position of target `id` at time t (s),
// world axes (m), with standard error sigma per axis (m; absent reads as
// 0, exact). Returns the estimate at t and the seconds since the track's
// first sample, at most the memory.
int track(lua_State* L)
{
    const double id = lua_tonumber(L, 1), time = lua_tonumber(L, 2), sigma = lua_tonumber(L, 6);
    const Vector3 position = toVector3(L, 3);
    const auto near = [](double x) { return std::fabs(x) < farthestPosition; };
    if (!namesTrack(L) || !std::isfinite(id) || !std::isfinite(time) || !near(position.v1) || !near(position.v2) ||
        !near(position.v3) || !near(sigma) || !(sigma >= 0))
        return noSolution(L, badInput);
    const Fed fed = feed(tracker, id, time, position, sigma);
    // A track started afresh is another target: its aims are not this one's.
    if (fed.started)
        aimHistories[fed.slot].count = 0;
    return pushEstimate(L, fed.estimate);
}

// The track of `id` where it remembers `time`, or null: no track to go on.
Track* trackAt(double id, double time)
{
    Track* t = findTrack(tracker, id);
    return t && remembers(*t, time) ? t : nullptr;
}

// predict(id, t) -> the estimate at t, as track gives it, or nil and a
// reason: no track of `id`, or none within its memory of t.
int predict(lua_State* L)
{
    const double id = lua_tonumber(L, 1), time = lua_tonumber(L, 2);
    if (!namesTrack(L) || !std::isfinite(id) || !std::isfinite(time))
        return noSolution(L, badInput);
    const Track* t = trackAt(id, time);
    if (!t)
        return noSolution(L, noTrack);
    return pushEstimate(L, predicted(*t, time));
}

// forget(id): drops the track of `id`; an id that names no track is
// ignored.
int forgetTrack(lua_State* L)
{
    if (namesTrack(L))
        forget(tracker, lua_tonumber(L, 1));
    return 0;
}

// aim(id, t, s1, s2, s3, o1, o2, o3, k, v0 [, w1, w2, w3]) -> as solve: the
// firing solution against track `id`'s estimate at t (position, velocity
// and acceleration), from a shooter at world position s (m) moving at w
// (m/s); range is the distance to the estimated position. It starts from
// the track's last aim where there is one.
int aim(lua_State* L)
{
    const double id = lua_tonumber(L, 1), time = lua_tonumber(L, 2);
    const Vector3 shooter = toVector3(L, 3);
    if (!namesTrack(L) || !std::isfinite(id) || !std::isfinite(time) || !finite(shooter))
        return noSolution(L, badInput);
    Track* t = trackAt(id, time);
    if (!t)
        return noSolution(L, noTrack);
    const TrackEstimate e = predicted(*t, time);
    return firingSolution(L,
                          engagementOf(e.position - shooter, e.velocity, e.acceleration, toVector3(L, 11),
                                       lua_tonumber(L, 9), lua_tonumber(L, 10), wind),
                          toVector3(L, 6), &aimHistories[slotOf(tracker, *t)], time);
}

const luaL_Reg firingSolutionFunctions[] = {
    {"prepareR", prepareR},
    {"setWind", setWind},
    {"solve", solve},
    {"track", track},
    {"predict", predict},
    {"forget", forgetTrack},
    {"aim", aim},
    {nullptr, nullptr},
};

} // namespace

LUA_MODULE_EXPORT int luaopen_FiringSolution(lua_State* L)
{
    luaL_register(L, "FiringSolution", firingSolutionFunctions);
    setModuleVersion(L);
    return 1;
}
