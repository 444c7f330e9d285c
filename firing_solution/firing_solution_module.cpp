// The Lua module "FiringSolution": prepareR sets the sight's orientation,
// setWind the air's velocity, setRound names a round and setAir the air
// it flies through, solve aims the barrel where the round meets the
// target; track, predict and forget keep the tracks of targets from
// their positions, and aim solves against a track's estimate.
#include "aim_history.h"
#include "aiming/aiming_solutions.h"
#include "aiming/lua_vector.h"
#include "common/lua_module_export.h"
#include "common/module_version.h"
#include "first_search.h"
#include "lua_round.h"
#include "orientation.h"
#include "tracked_search.h"
#include "tracker.h"

#include <array>
#include <cmath>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// A round's name (fixed storage: the module allocates nothing) and the
// round.
constexpr std::size_t longestRoundName = 255;
struct NamedRound {
    std::array<char, longestRoundName> name;
    std::size_t length;
    Round round;
};

// The module's state, shared by every Lua state of the process: no
// orientation until the first prepareR, still air until the first setWind,
// no rounds named until the first setRound, the standard day at sea level
// until the first setAir, no tracks until the first track; beside each
// track, in its slot, the last aims at it, for the next to start from.
Orientation orientation{};
Vector3 wind{0, 0, 0};
std::array<NamedRound, roundCount> rounds{};
int roundsNamed = 0;
Air air{0, 0};
Tracker tracker{};
std::array<AimHistory, trackCount> aimHistories{};

// The reasons solve gives with nil.
constexpr const char* badInput = "bad input";
constexpr const char* outOfReach = "out of reach";
constexpr const char* noOrientation = "no orientation";
constexpr const char* noTrack = "no track";
constexpr const char* unknownRound = "unknown round";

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

// A round's name: a non-empty string, of 255 bytes at most, that Lua does
// not read as a number.
bool namesRound(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TSTRING && lua_objlen(L, index) > 0 &&
           lua_objlen(L, index) <= longestRoundName && !lua_isnumber(L, index);
}

NamedRound* roundNamed(lua_State* L, int index)
{
    std::size_t length = 0;
    const char* name = lua_tolstring(L, index, &length);
    for (int i = 0; i < roundsNamed; ++i)
        if (rounds[i].length == length && std::memcmp(rounds[i].name.data(), name, length) == 0)
            return &rounds[i];
    return nullptr;
}

// setRound(name, round) -> true, or nil and a reason: names a round (a
// table of mass, kg, calibre, m, drag, "G1", "G7" or {{mach, cd}, ...},
// and formFactor, default 1); a name set again replaces its round.
int setRound(lua_State* L)
{
    if (!namesRound(L, 1))
        return noSolution(L, "bad round name");
    Round round{};
    if (const char* reason = readRound(L, 2, round))
        return noSolution(L, reason);
    NamedRound* named = roundNamed(L, 1);
    if (!named) {
        if (roundsNamed == roundCount)
            return noSolution(L, "too many rounds");
        named = &rounds[roundsNamed++];
        const char* name = lua_tolstring(L, 1, &named->length);
        std::memcpy(named->name.data(), name, named->length);
    }
    named->round = round;
    lua_pushboolean(L, 1);
    return 1;
}

// setAir(altitude [, temperatureOffset]) -> true, or nil and a reason: the
// shooter's altitude above sea level (m) and the day's temperature offset
// from the standard day (K), for every later solve and aim with a named
// round.
int setAir(lua_State* L)
{
    const Air next{lua_tonumber(L, 1), lua_isnoneornil(L, 2) ? 0.0 : lua_tonumber(L, 2)};
    if (!lua_isnumber(L, 1) || !(lua_isnoneornil(L, 2) || lua_isnumber(L, 2)) || !describesAir(next))
        return noSolution(L, "bad air");
    air = next;
    lua_pushboolean(L, 1);
    return 1;
}

// The engagement of solve and aim: their drag argument at `dragAt` is a
// number, k, or a round's name; null where no round has that name.
struct Asked {
    Engagement engagement;
    bool known;
};

Asked engagementAsked(lua_State* L, Vector3 target, Vector3 targetVelocity, Vector3 targetAcceleration,
                      Vector3 shooterVelocity, int dragAt)
{
    const double muzzleSpeed = lua_tonumber(L, dragAt + 1);
    if (lua_type(L, dragAt) != LUA_TSTRING || lua_isnumber(L, dragAt))
        return {engagementOf(target, targetVelocity, targetAcceleration, shooterVelocity, lua_tonumber(L, dragAt),
                             muzzleSpeed, wind),
                true};
    const NamedRound* named = roundNamed(L, dragAt);
    if (!named)
        return {{}, false};
    return {engagementOf(target, targetVelocity, targetAcceleration, shooterVelocity, named->round, air, muzzleSpeed,
                         wind),
            true};
}

// The firing solution's four results, or nil and a reason; where a track's
// aims are given, starting from its last, and kept as its next aim's start.
int firingSolution(lua_State* L, const Engagement& engagement, Vector3 offset, AimHistory* aims = nullptr,
                   Vector3 shooter = {0, 0, 0}, double time = 0)
{
    if (!describesShot(engagement, offset))
        return noSolution(L, badInput);
    if (!orientation.known)
        return noSolution(L, noOrientation);
    const Intercept intercept = aims ? trackedIntercept(engagement, *aims, shooter, time) : findIntercept(engagement);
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
// (m), drag coefficient (1/m) or a round's name, muzzle speed (m/s),
// shooter velocity in world axes (m/s), target acceleration in world axes
// (m/s^2). The offset is added to the aim point at the intercept's
// distance along the barrel, in body axes.
int solve(lua_State* L)
{
    const Asked asked = engagementAsked(L, toVector3(L, 1), toVector3(L, 4), toVector3(L, 15), toVector3(L, 12), 10);
    if (!asked.known)
        return noSolution(L, unknownRound);
    return firingSolution(L, asked.engagement, toVector3(L, 7));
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
    const double id = lua_tonumber(L, 1), time = lua_tonumber(L, 2);
    const bool sigmaGiven = !lua_isnoneornil(L, 6);
    const double sigma = sigmaGiven ? lua_tonumber(L, 6) : 0;
    const Vector3 position = toVector3(L, 3);
    const auto near = [](double x) { return std::fabs(x) < farthestPosition; };
    if (!namesTrack(L) || !std::isfinite(id) || !std::isfinite(time) || !near(position.v1) || !near(position.v2) ||
        !near(position.v3) || !near(sigma) || !(sigma >= 0))
        return noSolution(L, badInput);
    const Fed fed = feed(tracker, id, time, position, sigmaGiven ? sigma : unknownError);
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

// aim(id, t, s1, s2, s3, o1, o2, o3, k, v0 [, w1, w2, w3]) -> as solve (k a
// drag coefficient or a round's name): the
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
    const Asked asked = engagementAsked(L, e.position - shooter, e.velocity, e.acceleration, toVector3(L, 11), 9);
    if (!asked.known)
        return noSolution(L, unknownRound);
    return firingSolution(L, asked.engagement, toVector3(L, 6), &aimHistories[slotOf(tracker, *t)], shooter, time);
}

const luaL_Reg firingSolutionFunctions[] = {
    {"prepareR", prepareR},
    {"setWind", setWind},
    {"setRound", setRound},
    {"setAir", setAir},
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
