// Fuzzes Quessar through a real Lua 5.1 state: any sequence of prepareR,
// calcAzAndEl and calcAzAndElDirect with arguments of every kind. Every
// solution is three numbers: a range that is never negative, and angles
// that are NaN or within their ranges. Each result is also compared with an
// independent computation in long double, within a bound on the rounding of
// the double computation: a fault of sign, axis or formula is far outside it.
#include "fuzz_input.h"
#include "fuzz_module.h"

#include <cfloat>
#include <cstdlib>

namespace {

using Real = long double;

lua_CFunction openQuessar = nullptr;
lua_State* L = nullptr;
// The module's orientation as the oracle keeps it: the quaternion of the
// last prepareR, or none (the zero matrix) since the load.
bool oriented = false;
Real quaternion[4] = {0, 0, 0, 0};
// The call being checked, for the report of a failed check.
struct Call {
    const char* function;
    int count;
    double arguments[11];
} checked;

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool withinOrNaN(double value, double limit)
{
    return std::isnan(value) || (value >= -limit && value <= limit);
}

struct Expected {
    Real azimuth, elevation, range;
    Real azimuthTolerance, elevationTolerance; // degrees; infinite where the angle is ill-conditioned
};

// The body-frame vector of world vector e: each component, and a bound on
// the rounding error of computing it in double.
void rotate(const Real e[3], const Real eError[3], Real body[3], Real bodyError[3])
{
    constexpr Real u = DBL_EPSILON;
    Real m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    Real size = 0;
    if (oriented) {
        const Real x = quaternion[0], y = quaternion[1], z = quaternion[2], w = quaternion[3];
        // Rows: the body axes, from the rotation matrix of q (not normalised).
        const Real rows[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y),
                              2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
                              2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
        for (int i = 0; i < 9; ++i)
            m[i] = rows[i];
        size = 1 + 2 * (x * x + y * y + z * z + w * w);
    }
    for (int i = 0; i < 3; ++i) {
        body[i] = 0;
        Real magnitude = 0, propagated = 0;
        for (int j = 0; j < 3; ++j) {
            body[i] += m[3 * i + j] * e[j];
            magnitude += std::fabs(m[3 * i + j] * e[j]) + size * std::fabs(e[j]);
            propagated += std::fabs(m[3 * i + j]) * eError[j];
        }
        bodyError[i] = 16 * u * magnitude + propagated;
    }
}

Expected angles(const Real v[3], const Real error[3], Real range)
{
    constexpr Real degrees = 180 / 3.141592653589793238462643383279502884L;
    const Real a = v[0], b = v[1], c = v[2];
    const Real h2 = a * a + c * c, h = std::sqrt(h2);
    Expected e{std::atan2(c, a) * degrees, -std::atan2(b, h) * degrees, range, INFINITY, INFINITY};
    // Squares beyond the double range overflow in the module: nothing to compare.
    constexpr Real largest = 1e150;
    if (!(std::fabs(a) < largest && std::fabs(b) < largest && std::fabs(c) < largest))
        return e;
    // First-order bounds, which hold while the errors are small beside the
    // lengths they disturb.
    const Real largestError = std::fmax(error[0], std::fmax(error[1], error[2]));
    if (h2 > 0 && largestError < 1e-6L * h)
        e.azimuthTolerance = (error[2] * std::fabs(a) + error[0] * std::fabs(c)) / h2 * degrees;
    const Real hError = h > 0 ? (std::fabs(a) * error[0] + std::fabs(c) * error[2]) / h : error[0] + error[2];
    if (b * b + h2 > 0 && largestError < 1e-6L * std::sqrt(b * b + h2))
        e.elevationTolerance = (error[1] * h + hError * std::fabs(b)) / (b * b + h2) * degrees;
    return e;
}

Expected direct(const Arguments& g)
{
    const Real p[3] = {g.number(1), g.number(2), g.number(3)};
    const Real none[3] = {0, 0, 0};
    Real body[3], error[3];
    rotate(p, none, body, error);
    return angles(body, error, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
}

Expected lead(const Arguments& g)
{
    constexpr Real u = DBL_EPSILON;
    Real x[11];
    for (int i = 0; i < 11; ++i)
        x[i] = g.number(i + 1);
    const Real r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    const Real k = x[9], v0 = x[10];
    Real t = std::expm1(k * r) / (v0 * k);
    // Where the double computation of t overflows, so does the module's.
    if (!(std::fabs(t) < 1e150) || !(std::fabs(k * r) < 700))
        t = NAN;
    // The double computation's t is off by its roundings, exp's among them.
    const Real tError = 8 * u * std::fabs(t) * (1 + std::fabs(k * r) + std::fabs(std::exp(k * r) / std::expm1(k * r)));
    const Real leadPoint[3] = {x[0] + x[3] * t, x[1] + x[4] * t + Real(4.905) * t * t, x[2] + x[5] * t};
    const Real leadError[3] = {
        4 * u * (std::fabs(x[0]) + std::fabs(x[3] * t)) + std::fabs(x[3]) * tError,
        4 * u * (std::fabs(x[1]) + std::fabs(x[4] * t) + 2 * Real(4.905) * t * t) +
            (std::fabs(x[4]) + 2 * Real(4.905) * std::fabs(t)) * tError,
        4 * u * (std::fabs(x[2]) + std::fabs(x[5] * t)) + std::fabs(x[5]) * tError};
    Real body[3], error[3];
    rotate(leadPoint, leadError, body, error);
    for (int i = 0; i < 3; ++i) {
        error[i] += 4 * u * (std::fabs(body[i]) + std::fabs(x[6 + i]));
        body[i] += x[6 + i];
    }
    return angles(body, error, r);
}

bool finiteInputs(const Arguments& g, int count)
{
    for (int i = 1; i <= count; ++i)
        if (!std::isfinite(g.number(i)) || std::fabs(g.number(i)) > 1e100 ||
            (g.number(i) != 0 && std::fabs(g.number(i)) < 1e-100))
            return false;
    for (Real q : quaternion)
        if (std::fabs(q) > 1e50 || (q != 0 && std::fabs(q) < 1e-50))
            return false;
    return true;
}

void checkAngle(double got, Real expected, Real tolerance, const char* what)
{
    // Ill-conditioned (or not finite): the bound says nothing.
    if (!std::isfinite(expected) || !(tolerance < 1))
        return;
    Real difference = std::fabs(Real(got) - expected);
    difference = std::fmin(difference, std::fabs(difference - 360)); // +-180 is one direction
    if (!(difference <= tolerance + 1e-12L * std::fabs(expected) + 1e-300L)) {
        std::fprintf(stderr, "%s after prepareR(%.17Lg, %.17Lg, %.17Lg, %.17Lg) with", checked.function,
                     quaternion[0], quaternion[1], quaternion[2], quaternion[3]);
        for (int i = 0; i < checked.count; ++i)
            std::fprintf(stderr, " %.17g", checked.arguments[i]);
        std::fprintf(stderr, "\n%s: got %.17g, expected %.20Lg within %.3Lg\n", what, got, expected, tolerance);
        check(false, "an angle differs from the independent computation");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    openQuessar = openFunctionOf(MELQUIST_MODULE, MELQUIST_OPEN);
    // One Lua state for every input, collected after each.
    L = luaL_newstate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    lua_pushcfunction(L, openQuessar);
    lua_call(L, 0, 1);
    const int module = lua_gettop(L);
    // An input byte picks the function; the calc functions take 11 and 3
    // arguments.
    enum Operation { prepareROperation, leadOperation, directOperation, operations };
    const char* const functions[operations] = {"prepareR", "calcAzAndEl", "calcAzAndElDirect"};
    while (!in.empty()) {
        const int op = in.byte() % operations;
        Expected expected{};
        bool checkable = false;
        const int results = callWithArguments(L, module, functions[op], in, [&](const Arguments& g) {
            if (op == prepareROperation) {
                oriented = true;
                for (int i = 0; i < 4; ++i)
                    quaternion[i] = g.number(i + 1);
                return;
            }
            checkable = finiteInputs(g, op == leadOperation ? 11 : 3);
            if (checkable)
                expected = op == leadOperation ? lead(g) : direct(g);
            checked = {functions[op], op == leadOperation ? 11 : 3, {}};
            for (int i = 0; i < checked.count; ++i)
                checked.arguments[i] = g.number(i + 1);
        });
        if (op == prepareROperation) {
            check(results == 0, "prepareR raised an error or returned values");
            continue;
        }
        check(results == 3, "an aiming function did not return three values");
        for (int i = -3; i < 0; ++i)
            check(lua_type(L, i) == LUA_TNUMBER, "an aiming result is not a number");
        const double azimuth = lua_tonumber(L, -3), elevation = lua_tonumber(L, -2), range = lua_tonumber(L, -1);
        check(withinOrNaN(azimuth, 180.0), "azimuth out of range");
        check(withinOrNaN(elevation, 90.0), "elevation out of range");
        check(!(range < 0.0), "negative range");
        if (checkable) {
            if (std::isfinite(expected.range))
                check(std::fabs(Real(range) - expected.range) <= 4 * DBL_EPSILON * expected.range,
                        "the range differs from the independent computation");
            checkAngle(azimuth, expected.azimuth, expected.azimuthTolerance, "azimuth");
            checkAngle(elevation, expected.elevation, expected.elevationTolerance, "elevation");
        }
        lua_pop(L, 3);
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
