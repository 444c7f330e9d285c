// Fuzzes FiringSolution through a real Lua 5.1 state. Any call of its
// functions, with arguments of every kind, raises no error; solve and aim
// give either four finite numbers (angles within their ranges, a flight
// time within 30 s) or nil and one of the documented reasons; track and
// predict ten finite numbers or nil and a reason. Shots built backwards
// from the input (a barrel direction, a flight time, a wind, the target in
// its manoeuvre put where the round then is) must be hit, no later unless
// the target only grazes the reach; and aim's answers at a track fed from
// the input must hit the track's own estimate: as the sight-tuning
// reference judges them. Named rounds too: setRound and setAir with
// arguments of every kind answer true or nil and a documented reason, and
// shots of a round built from the input (G1, G7 or a table of its own, at
// an altitude, in a wind) are hit as the reference, flying the same law,
// judges them.
#include "fuzz_input.h"
#include "fuzz_module.h"
#include "trajectory.h"
#include "true_solution.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

lua_CFunction openFiringSolution = nullptr;
lua_State* L = nullptr;
// The ids this input tracked: forgotten after it, with the wind stilled,
// so that each input starts from the same module state.
std::vector<double> trackedIds;

void noteTrack(const Arguments& a)
{
    trackedIds.push_back(a.number(1));
}
// The named round being checked, for the report of a failed check.
std::string roundReport;
// The shot being checked, for the report of a failed check.
struct Shot {
    double k, v0, elevation, azimuth, time;
    Vec3 shooter, velocity, acceleration, wind;
} checked{};

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        const Shot& c = checked;
        std::fprintf(stderr, "last shot built backwards: k %.17g, v0 %.17g, barrel elevation %.17g, azimuth %.17g rad, "
                     "time %.17g s, shooter (%.17g, %.17g, %.17g), target velocity (%.17g, %.17g, %.17g), "
                     "acceleration (%.17g, %.17g, %.17g), wind (%.17g, %.17g, %.17g)\n",
                     c.k, c.v0, c.elevation, c.azimuth, c.time, c.shooter.x1, c.shooter.x2, c.shooter.x3,
                     c.velocity.x1, c.velocity.x2, c.velocity.x3, c.acceleration.x1, c.acceleration.x2,
                     c.acceleration.x3, c.wind.x1, c.wind.x2, c.wind.x3);
        if (!roundReport.empty())
            std::fprintf(stderr, "%s\n", roundReport.c_str());
        std::abort();
    }
}

// A result of solve: four finite numbers in their ranges, or nil and a reason.
bool checkResults(int results)
{
    check(results == 4 || results == 2, "solve gave neither four results nor two");
    if (results == 2) {
        check(lua_isnil(L, -2) && lua_type(L, -1) == LUA_TSTRING, "no solution without nil and a reason");
        const char* reason = lua_tostring(L, -1);
        check(std::strcmp(reason, "bad input") == 0 || std::strcmp(reason, "out of reach") == 0 ||
                  std::strcmp(reason, "no orientation") == 0 || std::strcmp(reason, "no track") == 0 ||
                  std::strcmp(reason, "unknown round") == 0,
              "an unknown reason");
        return false;
    }
    for (int i = -4; i < 0; ++i)
        check(lua_type(L, i) == LUA_TNUMBER && std::isfinite(lua_tonumber(L, i)), "a result is not a finite number");
    check(std::fabs(lua_tonumber(L, -4)) <= 180 && std::fabs(lua_tonumber(L, -3)) <= 90, "an angle out of range");
    check(lua_tonumber(L, -2) > 0, "a range that is not positive");
    check(lua_tonumber(L, -1) > 0 && lua_tonumber(L, -1) <= 30, "a flight time beyond 0 to 30 s");
    return true;
}

// A result of track or predict: ten finite numbers, or nil and a reason.
bool checkEstimate(int results)
{
    check(results == 10 || results == 2, "an estimate of neither ten results nor two");
    if (results == 2) {
        check(lua_isnil(L, -2) && lua_type(L, -1) == LUA_TSTRING, "no estimate without nil and a reason");
        const char* reason = lua_tostring(L, -1);
        check(std::strcmp(reason, "bad input") == 0 || std::strcmp(reason, "no track") == 0, "an unknown reason");
        return false;
    }
    for (int i = -10; i < 0; ++i)
        check(lua_type(L, i) == LUA_TNUMBER && std::isfinite(lua_tonumber(L, i)), "an estimate is not finite");
    check(lua_tonumber(L, -1) >= 0 && lua_tonumber(L, -1) <= 2, "a span beyond 0 to 2 s");
    return true;
}

Vec3 unit(Vec3 v)
{
    return (1 / norm(v)) * v;
}

// How fast the reachable surface gains on the target at the known
// intercept, m/s, along its outward normal: from the reference flights of
// the barrel and of two slight turns of it.
double reachRate(const Ballistics& ballistics, double v0, Vec3 barrel, Vec3 shooter, Vec3 velocity, double time)
{
    const Vec3 axis = std::fabs(barrel.x2) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 a = unit(cross(axis, barrel)), b = cross(barrel, a);
    constexpr double turn = 1e-5;
    auto at = [&](Vec3 d) { return fly(ballistics, shooter + v0 * unit(d), time).back(); };
    const auto centre = at(barrel);
    const Vec3 byA = at(barrel + turn * a).position - centre.position;
    const Vec3 byB = at(barrel + turn * b).position - centre.position;
    return dot(centre.velocity - velocity, unit(cross(byA, byB)));
}

double between(FuzzInput& in, double lo, double hi)
{
    return lo + (hi - lo) * (in.byte() * 256 + in.byte()) / 65535.0;
}

// A shot built backwards from the input, in the world frame, within 4 s of
// flight and away from the edge of reach, where a grazing intercept may go
// either way.
void call(int module, const char* name, std::initializer_list<double> arguments, int results)
{
    lua_getfield(L, module, name);
    for (double x : arguments)
        lua_pushnumber(L, x);
    check(lua_pcall(L, static_cast<int>(arguments.size()), results, 0) == 0, "a call raised an error");
}

// The reference round along an answer, against `target`: the miss at the
// answer's flight time, and whether that is the closest approach within a
// millisecond.
void checkHit(const Ballistics& ballistics, Vec3 launch, const Target& target, double flightTime)
{
    const auto at = [&](double t) {
        const FlightState round = fly(ballistics, launch, t).back();
        const TargetState there = targetAt(target, t);
        return std::make_pair(norm(round.position - there.position),
                              dot(round.position - there.position, round.velocity - there.velocity));
    };
    check(at(flightTime).first < 0.01, "the answer misses by a centimetre or more");
    check((flightTime < 1e-3 || at(flightTime - 1e-3).second < 0) && at(flightTime + 1e-3).second > 0,
          "the closest approach is a millisecond or more from the flight time");
}

// A shot built backwards from the input, in the world frame, within 4 s of
// flight and away from the edge of reach, where a grazing intercept may go
// either way: a wind, and a target in its steady manoeuvre (or straight).
void checkBuiltBackwards(int module, FuzzInput& in)
{
    const double k = in.byte() % 8 == 0 ? 0.0 : between(in, 0, 0.002), v0 = between(in, 500, 1200);
    const double e = between(in, -1.04, 1.04), a = between(in, -3.14, 3.14), time = between(in, 0.05, 4);
    const Vec3 barrel{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
    const Vec3 shooter{between(in, -140, 140), between(in, -140, 140), between(in, -140, 140)};
    const Vec3 velocity{between(in, -170, 170), between(in, -170, 170), between(in, -170, 170)};
    const bool manoeuvres = in.byte() % 2 == 0;
    const Vec3 acceleration = manoeuvres ? Vec3{between(in, -50, 50), between(in, -50, 50), between(in, -50, 50)}
                                         : Vec3{0, 0, 0};
    const Vec3 wind = manoeuvres ? Vec3{between(in, -17, 17), between(in, -17, 17), between(in, -17, 17)}
                                 : Vec3{0, 0, 0};
    const Ballistics ballistics{k, standardGravity, referenceStepSeconds, wind};
    const Vec3 met = fly(ballistics, shooter + v0 * barrel, time).back().position;
    const TargetState path = targetAt(Target{{0, 0, 0}, velocity, acceleration}, time);
    const Vec3 p = met - path.position;
    if (norm(p) < 1)
        return;
    call(module, "prepareR", {0.0, 0.0, 0.0, 1.0}, 0);
    call(module, "setWind", {wind.x1, wind.x2, wind.x3}, 0);
    call(module, "solve",
         {p.x1, p.x2, p.x3, velocity.x1, velocity.x2, velocity.x3, 0.0, 0.0, 0.0, k, v0, shooter.x1, shooter.x2,
          shooter.x3, acceleration.x1, acceleration.x2, acceleration.x3},
         LUA_MULTRET);
    call(module, "setWind", {0.0, 0.0, 0.0}, 0);
    checked = {k, v0, e, a, time, shooter, velocity, acceleration, wind};
    check(checkResults(lua_gettop(L) - module), "a shot built backwards has no solution");
    const double azimuth = lua_tonumber(L, -4), elevation = lua_tonumber(L, -3), flightTime = lua_tonumber(L, -1);
    checkHit(ballistics, shooter + v0 * aimDirection({azimuth, elevation}), Target{p, velocity, acceleration},
             flightTime);
    // A later intercept only where the target stays within a centimetre of
    // the reachable surface from the known one to it: it grazes the reach,
    // and whether it is met earlier hinges on less than the tolerance.
    if (flightTime > time + 1e-3) {
        const double rate = reachRate(ballistics, v0, barrel, shooter, path.velocity, time);
        check(rate * (flightTime - time) < 0.01, "a later intercept than the known one");
    }
}

// A result of setRound or setAir: true, or nil and one of `reasons`.
void checkSet(int results, std::initializer_list<const char*> reasons)
{
    check(results == 1 || results == 2, "setRound or setAir gave neither one result nor two");
    if (results == 1) {
        check(lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1), "one result that is not true");
        return;
    }
    check(lua_isnil(L, -2) && lua_type(L, -1) == LUA_TSTRING, "a refusal without nil and a reason");
    bool known = false;
    for (const char* reason : reasons)
        known = known || std::strcmp(lua_tostring(L, -1), reason) == 0;
    check(known, "an unknown reason for a refused round or air");
}

// A round built from the input, named "fuzzed" in the module: a mass, a
// calibre and a form factor, on G1, G7 or a table of its own, in an air
// of the input's; then a shot of it built backwards, as for k.
void checkNamedBuiltBackwards(int module, FuzzInput& in)
{
    NamedRound round{between(in, 0.01, 1), between(in, 0.005, 0.05), between(in, 0.5, 2), {}, 0, 0};
    const int kind = in.byte() % 3;
    const char* standard = kind == 0 ? "G1" : kind == 1 ? "G7" : nullptr;
    lua_getfield(L, module, "setRound");
    lua_pushstring(L, "fuzzed");
    lua_newtable(L);
    for (const auto& [field, value] : {std::pair{"mass", round.mass}, {"calibre", round.calibre},
                                       {"formFactor", round.formFactor}}) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, field);
    }
    if (standard) {
        round.drag = standardDragFunction(standard);
        lua_pushstring(L, standard);
    } else {
        // A shell's own table: its coefficient from row to row, at least
        // 0.05 Mach apart, a quarter more or a fifth less at most, as the
        // standard tables change (their steepest, about Mach 1, 2.5 a
        // Mach number). A table whose drag vanishes above a Mach number,
        // or changes by a third within a hundredth of one, is a round of no
        // kind the flight and the search are measured for.
        const int rows = 2 + in.byte() % 7;
        double mach = between(in, 0, 1), cd = between(in, 0.1, 0.5);
        lua_createtable(L, rows, 0);
        for (int i = 0; i < rows; ++i) {
            round.drag.push_back({mach, cd});
            cd = cd * between(in, 0.8, 1.25);
            lua_createtable(L, 2, 0);
            lua_pushnumber(L, round.drag.back().mach);
            lua_rawseti(L, -2, 1);
            lua_pushnumber(L, round.drag.back().cd);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, i + 1);
            mach += between(in, 0.05, 1.5);
        }
    }
    lua_setfield(L, -2, "drag");
    // Within the drag the search is measured for (as for k), 0.01 1/m at
    // the densest air (1.6 kg/m^3, 1 km below sea level on a day 40 K
    // cold).
    double largestCd = 0;
    for (const DragRow& row : round.drag)
        largestCd = std::max(largestCd, row.cd);
    const double constant = round.formFactor * M_PI * round.calibre * round.calibre / (8 * round.mass);
    if (!(1.6 * largestCd * constant <= 0.01)) {
        lua_settop(L, module);
        return;
    }
    check(lua_pcall(L, 2, LUA_MULTRET, 0) == 0, "setRound raised an error");
    check(lua_toboolean(L, module + 1), "setRound refused a sound round");
    lua_settop(L, module);
    round.altitude = between(in, -1000, 20000);
    round.temperatureOffset = between(in, -40, 40);
    call(module, "setAir", {round.altitude, round.temperatureOffset}, 0);
    const double v0 = between(in, 500, 1200);
    const double e = between(in, -1.04, 1.04), a = between(in, -3.14, 3.14), time = between(in, 0.05, 3);
    const Vec3 barrel{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
    const Vec3 shooter{between(in, -140, 140), between(in, -140, 140), between(in, -140, 140)};
    const Vec3 velocity{between(in, -170, 170), between(in, -170, 170), between(in, -170, 170)};
    const Vec3 wind{between(in, -17, 17), between(in, -5, 5), between(in, -17, 17)};
    const Ballistics ballistics{0, standardGravity, referenceStepSeconds, wind, &round};
    const Vec3 met = fly(ballistics, shooter + v0 * barrel, time).back().position;
    const Vec3 p = met - time * velocity;
    if (norm(p) < 1)
        return;
    call(module, "prepareR", {0.0, 0.0, 0.0, 1.0}, 0);
    call(module, "setWind", {wind.x1, wind.x2, wind.x3}, 0);
    lua_getfield(L, module, "solve");
    for (double x : {p.x1, p.x2, p.x3, velocity.x1, velocity.x2, velocity.x3, 0.0, 0.0, 0.0})
        lua_pushnumber(L, x);
    lua_pushstring(L, "fuzzed");
    for (double x : {v0, shooter.x1, shooter.x2, shooter.x3})
        lua_pushnumber(L, x);
    check(lua_pcall(L, 14, LUA_MULTRET, 0) == 0, "solve raised an error");
    call(module, "setWind", {0.0, 0.0, 0.0}, 0);
    checked = {NAN, v0, e, a, time, shooter, velocity, {0, 0, 0}, wind};
    const bool solved = checkResults(lua_gettop(L) - module);
    char text[400];
    std::snprintf(text, sizeof text,
                  "the named round: target (%.17g, %.17g, %.17g), mass %.17g, calibre %.17g, form factor %.17g, "
                  "altitude %.17g, offset %.17g, %s; rows",
                  p.x1, p.x2, p.x3, round.mass, round.calibre, round.formFactor, round.altitude,
                  round.temperatureOffset, standard ? standard : "its own table");
    roundReport = text;
    for (const DragRow& row : round.drag) {
        std::snprintf(text, sizeof text, " {%.17g, %.17g}", row.mach, row.cd);
        roundReport += text;
    }
    check(solved, "a named round's shot built backwards has no solution");
    const double azimuth = lua_tonumber(L, -4), elevation = lua_tonumber(L, -3), flightTime = lua_tonumber(L, -1);
    checkHit(ballistics, shooter + v0 * aimDirection({azimuth, elevation}), Target{p, velocity}, flightTime);
    if (flightTime > time + 1e-3) {
        const double rate = reachRate(ballistics, v0, barrel, shooter, velocity, time);
        check(rate * (flightTime - time) < 0.01, "a later intercept than the known one, for a named round");
    }
    roundReport.clear();
}

// A track fed from the input (a target in its manoeuvre, sampled a few
// times, exactly or with noise), then aim at it from a moving shooter:
// every answer hits the track's own estimate, and agrees with it.
void checkTrackedAim(int module, FuzzInput& in)
{
    const double id = in.byte() % 4, k = between(in, 0, 0.002), v0 = between(in, 400, 1200);
    const Target path{{between(in, -3000, 3000), between(in, -1000, 1000), between(in, -3000, 3000)},
                      {between(in, -300, 300), between(in, -100, 100), between(in, -300, 300)},
                      {between(in, -60, 60), between(in, -30, 30), between(in, -60, 60)}};
    const Vec3 shooter{between(in, -500, 500), between(in, -200, 200), between(in, -500, 500)};
    const Vec3 velocity{between(in, -200, 200), between(in, -50, 50), between(in, -200, 200)};
    const double interval = between(in, 0.01, 0.3), sigma = in.byte() % 2 == 0 ? 0.0 : between(in, 0, 2);
    const int samples = 1 + in.byte() % 12;
    const double start = between(in, 0, 100);
    for (int i = 0; i < samples; ++i) {
        const Vec3 at = targetAt(path, i * interval).position + Vec3{sigma * between(in, -1, 1), 0, 0};
        trackedIds.push_back(id);
        call(module, "track", {id, start + i * interval, at.x1, at.x2, at.x3, sigma}, LUA_MULTRET);
        checkEstimate(lua_gettop(L) - module);
        lua_settop(L, module);
    }
    const double time = start + (samples - 1) * interval;
    call(module, "prepareR", {0.0, 0.0, 0.0, 1.0}, 0);
    call(module, "setWind", {0.0, 0.0, 0.0}, 0);
    call(module, "predict", {id, time}, LUA_MULTRET);
    if (!checkEstimate(lua_gettop(L) - module))
        return;
    double e[9];
    for (int i = 0; i < 9; ++i)
        e[i] = lua_tonumber(L, module + 1 + i);
    lua_settop(L, module);
    call(module, "aim",
         {id, time, shooter.x1, shooter.x2, shooter.x3, 0.0, 0.0, 0.0, k, v0, velocity.x1, velocity.x2, velocity.x3},
         LUA_MULTRET);
    if (!checkResults(lua_gettop(L) - module))
        return;
    const double azimuth = lua_tonumber(L, -4), elevation = lua_tonumber(L, -3), flightTime = lua_tonumber(L, -1);
    const Target estimate{Vec3{e[0], e[1], e[2]} - shooter, {e[3], e[4], e[5]}, {e[6], e[7], e[8]}};
    // The reference follows a turn in steps of a millisecond: judged where
    // the turn is slower than a radian in half a second.
    const double speed2 = dot(estimate.velocity, estimate.velocity);
    if (speed2 > 0 && norm(cross(estimate.velocity, estimate.acceleration)) / speed2 > 2)
        return;
    checkHit(Ballistics{k}, velocity + v0 * aimDirection({azimuth, elevation}), estimate, flightTime);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    openFiringSolution = openFunctionOf(FIRING_SOLUTION_MODULE, FIRING_SOLUTION_OPEN);
    // One Lua state for every input, collected after each.
    L = luaL_newstate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    lua_pushcfunction(L, openFiringSolution);
    lua_call(L, 0, 1);
    const int module = lua_gettop(L);
    while (!in.empty()) {
        // An input byte picks a function called with arguments of every
        // kind, a shot built backwards, or a tracked aim; or (as often as
        // the rest together) solve with arguments of every kind.
        enum Operation {
            prepareROperation,
            setWindOperation,
            trackOperation,
            predictOperation,
            forgetOperation,
            aimOperation,
            backwardsOperation,
            trackedAimOperation,
            setRoundOperation,
            setAirOperation,
            namedBackwardsOperation,
            operations = 19
        };
        switch (in.byte() % operations) {
        case prepareROperation:
            check(callWithArguments(L, module, "prepareR", in) == 0, "prepareR raised an error or returned values");
            break;
        case setWindOperation:
            check(callWithArguments(L, module, "setWind", in) == 0, "setWind raised an error or returned values");
            break;
        case forgetOperation:
            check(callWithArguments(L, module, "forget", in) == 0, "forget raised an error or returned values");
            break;
        case trackOperation:
        case predictOperation: {
            const int results =
                callWithArguments(L, module, in.byte() % 2 == 0 ? "track" : "predict", in, noteTrack, 8);
            check(results >= 0, "track or predict raised an error");
            checkEstimate(results);
            break;
        }
        case aimOperation: {
            const int results = callWithArguments(L, module, "aim", in, noOracle, 15);
            check(results >= 0, "aim raised an error");
            checkResults(results);
            break;
        }
        case backwardsOperation:
            checkBuiltBackwards(module, in);
            break;
        case trackedAimOperation:
            checkTrackedAim(module, in);
            break;
        case setRoundOperation: {
            const int results = callWithArguments(L, module, "setRound", in, noOracle, 3);
            check(results >= 0, "setRound raised an error");
            checkSet(results, {"bad round name", "bad round", "bad mass", "bad calibre", "bad form factor",
                               "unknown drag", "bad drag table", "too many rounds"});
            break;
        }
        case setAirOperation: {
            const int results = callWithArguments(L, module, "setAir", in, noOracle, 3);
            check(results >= 0, "setAir raised an error");
            checkSet(results, {"bad air"});
            break;
        }
        case namedBackwardsOperation:
            checkNamedBuiltBackwards(module, in);
            break;
        default: {
            const int results = callWithArguments(L, module, "solve", in, noOracle, 19);
            check(results >= 0, "solve raised an error");
            checkResults(results);
            break;
        }
        }
        lua_settop(L, module);
    }
    for (const double id : trackedIds)
        call(module, "forget", {id}, 0);
    trackedIds.clear();
    call(module, "setWind", {0.0, 0.0, 0.0}, 0);
    call(module, "setAir", {0.0, 0.0}, 0);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
