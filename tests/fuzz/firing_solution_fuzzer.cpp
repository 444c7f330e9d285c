// Fuzzes FiringSolution through a real Lua 5.1 state. Any call of prepareR
// or solve, with arguments of every kind, raises no error and gives either
// four finite numbers (angles within their ranges, a flight time within
// 30 s) or nil and one of the documented reasons. Shots built backwards from
// the input (a barrel direction, a flight time, the target put where the
// round then is) must be hit, no later unless the target only grazes the
// reach, as the sight-tuning reference trajectory judges it.
#include "fuzz_input.h"
#include "fuzz_module.h"
#include "trajectory.h"
#include "true_solution.h"

#include <cstdlib>
#include <cstring>

namespace {

lua_CFunction openFiringSolution = nullptr;
lua_State* L = nullptr;
// The shot being checked, for the report of a failed check.
struct Shot {
    double k, v0, elevation, azimuth, time;
    Vec3 shooter, velocity;
} checked{};

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        const Shot& c = checked;
        std::fprintf(stderr, "last shot built backwards: k %.17g, v0 %.17g, barrel elevation %.17g, azimuth %.17g rad, "
                     "time %.17g s, shooter (%.17g, %.17g, %.17g), target velocity (%.17g, %.17g, %.17g)\n",
                     c.k, c.v0, c.elevation, c.azimuth, c.time, c.shooter.x1, c.shooter.x2, c.shooter.x3,
                     c.velocity.x1, c.velocity.x2, c.velocity.x3);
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
                  std::strcmp(reason, "no orientation") == 0,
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

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.x2 * b.x3 - a.x3 * b.x2, a.x3 * b.x1 - a.x1 * b.x3, a.x1 * b.x2 - a.x2 * b.x1};
}

Vec3 unit(Vec3 v)
{
    return (1 / norm(v)) * v;
}

// How fast the reachable surface gains on the target at the known
// intercept, m/s, along its outward normal: from the reference flights of
// the barrel and of two slight turns of it.
double reachRate(double k, double v0, Vec3 barrel, Vec3 shooter, Vec3 velocity, double time)
{
    const Vec3 axis = std::fabs(barrel.x2) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 a = unit(cross(axis, barrel)), b = cross(barrel, a);
    constexpr double turn = 1e-5;
    auto at = [&](Vec3 d) { return fly(Ballistics{k}, shooter + v0 * unit(d), time).back(); };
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
void checkBuiltBackwards(int module, FuzzInput& in)
{
    const double k = in.byte() % 8 == 0 ? 0.0 : between(in, 0, 0.002), v0 = between(in, 500, 1200);
    const double e = between(in, -1.04, 1.04), a = between(in, -3.14, 3.14), time = between(in, 0.05, 4);
    const Vec3 barrel{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
    const Vec3 shooter{between(in, -140, 140), between(in, -140, 140), between(in, -140, 140)};
    const Vec3 velocity{between(in, -170, 170), between(in, -170, 170), between(in, -170, 170)};
    const Vec3 met = fly(Ballistics{k}, shooter + v0 * barrel, time).back().position;
    const Vec3 p = met - time * velocity;
    if (norm(p) < 1)
        return;
    lua_getfield(L, module, "prepareR");
    for (double q : {0.0, 0.0, 0.0, 1.0})
        lua_pushnumber(L, q);
    lua_call(L, 4, 0);
    lua_getfield(L, module, "solve");
    for (double x : {p.x1, p.x2, p.x3, velocity.x1, velocity.x2, velocity.x3, 0.0, 0.0, 0.0, k, v0, shooter.x1,
                     shooter.x2, shooter.x3})
        lua_pushnumber(L, x);
    check(lua_pcall(L, 14, LUA_MULTRET, 0) == 0, "solve raised an error");
    checked = {k, v0, e, a, time, shooter, velocity};
    check(checkResults(lua_gettop(L) - module), "a shot built backwards has no solution");
    const double azimuth = lua_tonumber(L, -4), elevation = lua_tonumber(L, -3), flightTime = lua_tonumber(L, -1);
    const ClosestApproach approach = closestApproach(Ballistics{k}, shooter + v0 * aimDirection({azimuth, elevation}),
                                                     Target{p, velocity}, 60.0);
    check(approach.distance < 0.01, "the answer misses by a centimetre or more");
    check(std::fabs(approach.time - flightTime) < 1e-3, "the flight time is off by a millisecond or more");
    // A later intercept only where the target stays within a centimetre of
    // the reachable surface from the known one to it: it grazes the reach,
    // and whether it is met earlier hinges on less than the tolerance.
    if (flightTime > time + 1e-3) {
        const double rate = reachRate(k, v0, barrel, shooter, velocity, time);
        check(rate * (flightTime - time) < 0.01, "a later intercept than the known one");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    openFiringSolution = openFunctionOf(FIRING_SOLUTION_MODULE, "luaopen_FiringSolution");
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
        // An input byte picks prepareR, a shot built backwards, or (twice as
        // often) solve with arguments of every kind.
        enum Operation { prepareROperation, backwardsOperation, operations = 4 };
        switch (in.byte() % operations) {
        case prepareROperation:
            check(callWithArguments(L, module, "prepareR", in) == 0, "prepareR raised an error or returned values");
            break;
        case backwardsOperation:
            checkBuiltBackwards(module, in);
            break;
        default: {
            const int results = callWithArguments(L, module, "solve", in, noOracle, 16);
            check(results >= 0, "solve raised an error");
            checkResults(results);
            break;
        }
        }
        lua_settop(L, module);
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
