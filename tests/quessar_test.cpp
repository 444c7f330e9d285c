// The aiming calculator through real Lua: the edge cases with their exact
// values, and agreement with an independent rotation and ballistics.
#include "lua_harness.h"
#include "quessar_cases.h"
#include "pins/pinned_calls.h"

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

// Each test starts with a module that has had no prepareR, so its matrix is still all zeros. A
// test that needs an orientation must set one itself first.
class QuessarTest : public ModuleTest {
protected:
    QuessarTest() : ModuleTest(MELQUIST_MODULE, MELQUIST_OPEN) {}
};

using namespace quessar_cases;

// Lua source for a number, NaN, infinities and -0 included.
std::string luaNumber(double value)
{
    // NaN must be caught before the formatting below: printed as nan it would be an undefined
    // global in Lua, hence nil, which the module reads as zero.
    if (std::isnan(value))
        return "(0/0)";
    if (std::isinf(value))
        return value > 0 ? "math.huge" : "(-math.huge)";
    // Both zeros compare equal to 0.0, so only the sign bit tells them apart. The division runs in
    // Lua and yields a true -0; a written -0 could end up sharing the chunk's constant for 0.
    if (value == 0.0 && std::signbit(value))
        return "(-1/math.huge)";
    // Seventeen significant digits bring any double back unchanged. The longest such text, like
    // -2.2250738585072014e-308, has 24 characters and fits.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Builds the source of one call, usable as a statement for lua() or as an expression for eval().
// For {0, 1} the loop leaves "Quessar.prepareR(0,1," and the last comma is dropped before the
// bracket closes.
std::string call(const char* function, const std::vector<double>& arguments)
{
    std::string code = std::string("Quessar.") + function + "(";
    for (double a : arguments)
        code += luaNumber(a) + ",";
    // With no arguments the last character is the opening bracket, which has to stay.
    if (!arguments.empty())
        code.pop_back();
    return code + ")";
}

}  // namespace

namespace quessar_cases {
// GoogleTest finds this printer by argument-dependent lookup, so it must stand in AimCase's own
// namespace; elsewhere a failing case would be shown as raw bytes.
void PrintTo(const AimCase& c, std::ostream* os)
{
    *os << describe(c);
}
}  // namespace quessar_cases

namespace {

constexpr char identity[] = "Quessar.prepareR(0, 0, 0, 1)";
// The half angle has sine 0.6 and cosine 0.8, a turn of about 73.74 degrees about the y axis. The
// matrix entries come to 0.28 and 0.96, so world (96, 0, 28) lands on the third body axis with
// azimuth 90.
constexpr char quarterTurn[] = "Quessar.prepareR(0, 0.6, 0, 0.8)";

class QuessarCases : public QuessarTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(QuessarCases, ReturnsAzimuthElevationAndRange)
{
    const AimCase& c = GetParam();
    // A zeroMatrix case relies on the freshly loaded module and must not call prepareR: even four
    // zeros would replace the zero matrix by the identity.
    if (c.sight != Sight::zeroMatrix) {
        ASSERT_TRUE(lua(call("prepareR", quaternionOf(c.sight))));
    }
    const std::vector<double> results = eval(call(c.lead ? "calcAzAndEl" : "calcAzAndElDirect", c.arguments));
    // Stops the test here if results are lacking, as the lines below index all three.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(matches(c.azimuth, results[0])) << "azimuth";
    EXPECT_TRUE(matches(c.elevation, results[1])) << "elevation";
    EXPECT_TRUE(matches(c.range, results[2])) << "range";
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, QuessarCases, ::testing::ValuesIn(aimCases()));

TEST_F(QuessarTest, ArgumentsThatAreNotNumbersReadAsZeroAndExtraOnesAreIgnored)
{
    ASSERT_TRUE(lua(identity));
    std::vector<double> got = eval("Quessar.calcAzAndElDirect('3', 'x', {}, 'extra')");
    EXPECT_TRUE(sameDouble(0.0, got[0]));
    // The target reads as (3, 0, 0), and negating atan2(0, 3) gives -0. The comparison is by bits,
    // so +0 would fail.
    EXPECT_TRUE(sameDouble(-0.0, got[1]));
    EXPECT_TRUE(sameDouble(3.0, got[2]));
    got = eval("Quessar.calcAzAndEl(100, nil, false, 0, 0, 0, 0, 0, 0, '0.001', '800', 7)");
    EXPECT_EQ(got, eval("Quessar.calcAzAndEl(100, 0, 0, 0, 0, 0, 0, 0, 0, 0.001, 800)"));
    // A string Lua reads as a number counts as that number, by Lua's own
    // rule (spaces around it, hexadecimal).
    EXPECT_EQ(eval("Quessar.calcAzAndElDirect('100', ' 1e2 ', '0x0')"), eval("Quessar.calcAzAndElDirect(100, 100, 0)"));
    // All four components read as zero, and each diagonal entry 1 - 2 * 0 is 1, so the matrix is
    // the identity and a target straight behind has azimuth 180.
    ASSERT_TRUE(lua("Quessar.prepareR('0', {}, nil)"));
    EXPECT_TRUE(sameDouble(180.0, eval("Quessar.calcAzAndElDirect(-100, 0, 0)")[0])) << "prepareR read the identity";
}

// prepareR's matrix, seen through the columns: the body vector of world
// axis j is column j, and its angles tell its direction.
struct MatrixCase {
    // Pasted between the brackets of a prepareR call, so an empty text is a call without
    // arguments.
    const char* quaternion;
    double rows[3][3];
};

class QuessarMatrix : public QuessarTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(QuessarMatrix, PrepareRStoresTheRowsOfTheQuaternionsMatrix)
{
    const MatrixCase& c = GetParam();
    // This line does two jobs: it checks that prepareR returns nothing, and it is the call that
    // sets the matrix the loop then examines.
    EXPECT_EQ(eval(std::string("select('#', Quessar.prepareR(") + c.quaternion + "))")[0], 0.0);
    for (int j = 0; j < 3; ++j) {
        // For "1, 0, 0, 1" column 1 is (0, -1, -2): azimuth atan2(-2, 0) is -90 degrees and
        // elevation -atan2(-1, 2) about 26.57.
        const double a = c.rows[0][j], b = c.rows[1][j], cc = c.rows[2][j];
        const std::string axis = j == 0 ? "1, 0, 0" : j == 1 ? "0, 1, 0" : "0, 0, 1";
        const std::vector<double> got = eval("Quessar.calcAzAndElDirect(" + axis + ")");
        ASSERT_EQ(got.size(), 3u);
        // Multiplying by 180 before dividing by pi matters: another order can round differently,
        // and the comparison allows no error.
        EXPECT_TRUE(sameDouble(std::atan2(cc, a) * 180.0 / 3.141592653589793, got[0])) << "column " << j;
        EXPECT_TRUE(sameDouble(-std::atan2(b, std::sqrt(a * a + cc * cc)) * 180.0 / 3.141592653589793, got[1]))
            << "column " << j;
    }
}

// The last two rows of input show that nothing is normalised. With x, y and z zero, w drops out,
// so w = 2 still gives the identity; "1, 0, 0, 1" gives 1 - 2 * 1 = -1 and 2 * 1 * 1 = 2, where a
// unit quaternion would give 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Quaternions, QuessarMatrix,
    ::testing::Values(MatrixCase{"0, 0, 0, 1", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                      MatrixCase{"", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                      MatrixCase{"0, 0, 0, 2", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                      MatrixCase{"0, 0.6, 0, 0.8", {{1 - 2 * 0.36, 0, -2 * 0.6 * 0.8}, {0, 1, 0}, {2 * 0.6 * 0.8, 0, 1 - 2 * 0.36}}},
                      MatrixCase{"1, 0, 0, 1", {{1, 0, 0}, {0, -1, 2}, {0, -2, -1}}}));

// The three functions, and the version the build carries.
TEST_F(QuessarTest, ModuleTableHoldsTheThreeFunctions)
{
    // The raw string is split so that the version macro, itself a string literal, lands between
    // Lua's quotes. The names are sorted because pairs has no fixed order, and the exact
    // comparison makes an added or missing function fail.
    EXPECT_TRUE(lua(R"(
        local t = assert(package.loadlib(modulePath, moduleOpen))()
        assert(t == Quessar)
        assert(t._VERSION == ")" GUNNER_VERSION R"(", tostring(t._VERSION))
        local names = {}
        for name, f in pairs(t) do
            if name ~= "_VERSION" then assert(type(f) == "function") names[#names + 1] = name end
        end
        table.sort(names)
        assert(table.concat(names, " ") == "calcAzAndEl calcAzAndElDirect prepareR", table.concat(names, " "))
    )"));
}

// The README's recipe: a preload entry for Quessar, Torvane through the
// cpath, and other modules' require unharmed.
TEST_F(QuessarTest, RequireThroughAPreloadEntryLeavesOtherModulesAlone)
{
    LuaState other;
    setGlobalString(other.L, "melquistPath", MELQUIST_MODULE);
    setGlobalString(other.L, "torvanePath", TORVANE_MODULE);
    // gsub also returns a count, which the single assignment discards. The range is sqrt(1 + 4 +
    // 9) whatever the matrix holds, so no prepareR is needed.
    EXPECT_TRUE(runLua(other.L, R"(
        package.cpath = torvanePath:gsub("Torvane%.so$", "?.so")
        package.preload.Quessar = assert(package.loadlib(melquistPath, "luaopen_Quessar"))
        local q = require "Quessar"
        assert(q == Quessar and type(q.calcAzAndElDirect) == "function")
        local az, el, range = q.calcAzAndElDirect(1, 2, 3)
        assert(range == math.sqrt(14))
        local t = require "Torvane"
        assert(t == Torvane and type(t.finish) == "function")
        local found, message = pcall(require, "no_such_module")
        assert(not found and message:find("module 'no_such_module' not found", 1, true), message)
    )"));
}

TEST_F(QuessarTest, MatrixIsSharedByEveryStateAndSurvivesReopening)
{
    ASSERT_TRUE(lua(quarterTurn));
    openModule(state->L, MELQUIST_MODULE, MELQUIST_OPEN);
    // Closed at the end of the test body, before TearDown, so this state's hold on the library is
    // gone when the fixture unloads it.
    LuaState other;
    openModule(other.L, MELQUIST_MODULE, MELQUIST_OPEN);
    const std::vector<double> seen = evalNumbers(other.L, "Quessar.calcAzAndElDirect(96, 0, 28)");
    // Azimuth 90 shows the turn was kept: a zero matrix would give 0, the identity about 16.26.
    EXPECT_NEAR(seen[0], 90.0, rounding);
    ASSERT_TRUE(runLua(other.L, identity));
    // The identity set in the other state is seen from the first. Had the turn remained, the
    // azimuth would be about -106.26.
    EXPECT_TRUE(sameDouble(180.0, eval("Quessar.calcAzAndElDirect(-100, 0, 0)")[0]));
}

// Quaternions as (w, x, y, z), multiplied the textbook way.
struct Quaternion {
    // The scalar comes first here but last in prepareR, so callers must reorder: {q.x, q.y, q.z,
    // q.w}.
    double w, x, y, z;
};

Quaternion operator*(Quaternion p, Quaternion q)
{
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

// World to body for a body whose orientation in the world is q: q* v q.
std::array<double, 3> intoBody(Quaternion q, std::array<double, 3> v)
{
    // The conjugate is the inverse only for a unit quaternion, so q must be normalised.
    const Quaternion conjugate{q.w, -q.x, -q.y, -q.z};
    const Quaternion r = conjugate * Quaternion{0, v[0], v[1], v[2]} * q;
    return {r.x, r.y, r.z};
}

// Four independent normal draws have no preferred direction, so scaling them to length 1 spreads
// the orientations evenly. Braces fix the order of the draws.
Quaternion randomUnitQuaternion(std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    Quaternion q{normal(random), normal(random), normal(random), normal(random)};
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

// Expected angles in degrees of a body vector, from its direction alone.
void expectPointsAt(std::array<double, 3> body, const std::vector<double>& got, double tolerance, const std::string& where)
{
    const double horizontal = std::hypot(body[0], body[2]);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[1], -std::atan(body[1] / horizontal) * degrees, tolerance) << where;
    // Close to the vertical a tiny rounding error swings the azimuth widely, so it is compared
    // only when the horizontal part is large enough.
    if (horizontal > 1e-6 * std::fabs(body[1])) {
        // The remainder folds whole turns away: 179.9999999 and -179.9999999 count as nearly
        // equal, not 360 apart.
        EXPECT_NEAR(std::remainder(got[0] - std::atan2(body[2], body[0]) * degrees, 360.0), 0.0, tolerance) << where;
    }
}

TEST_F(QuessarTest, DirectAimAgreesWithQuaternionRotation)
{
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
    for (int n = 0; n < 500; ++n) {
        const Quaternion q = randomUnitQuaternion(random);
        const std::array<double, 3> target{coordinate(random), coordinate(random), coordinate(random)};
        ASSERT_TRUE(lua(call("prepareR", {q.x, q.y, q.z, q.w})));
        const std::vector<double> got = eval(call("calcAzAndElDirect", {target[0], target[1], target[2]}));
        expectPointsAt(intoBody(q, target), got, 1e-9, "case " + std::to_string(n));
        EXPECT_NEAR(got[2], std::hypot(target[0], target[1], target[2]), 1e-9);
    }
}

// A projectile fired at v0 and slowed by k*v^2, integrated with RK4 in time
// until it has covered `range`.
double integratedTimeOfFlight(double k, double v0, double range)
{
    // Needs a positive v0: from rest, neither x nor v would ever change and the loop would not
    // end.
    double t = 0.0, x = 0.0, v = v0;
    const double dt = 1e-4;
    auto acceleration = [k](double speed) { return -k * speed * speed; };
    while (true) {
        const double k1x = v, k1v = acceleration(v);
        const double k2x = v + 0.5 * dt * k1v, k2v = acceleration(v + 0.5 * dt * k1v);
        const double k3x = v + 0.5 * dt * k2v, k3v = acceleration(v + 0.5 * dt * k2v);
        const double k4x = v + dt * k3v, k4v = acceleration(v + dt * k3v);
        const double nx = x + dt / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        const double nv = v + dt / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        // The step that passes the range is cut by linear interpolation; at 850 m/s it covers only
        // about 0.085 m, over which the speed hardly changes.
        if (nx >= range)
            return t + dt * (range - x) / (nx - x);
        t += dt;
        x = nx;
        v = nv;
    }
}

TEST_F(QuessarTest, TimeOfFlightMatchesIntegratedBallistics)
{
    ASSERT_TRUE(lua(identity));
    struct Shot {
        double k, v0, range;
    };
    for (const Shot& shot : {Shot{0.0005, 900, 1200}, Shot{0.002, 700, 600}, Shot{0.0001, 1000, 3000},
                             Shot{0.004, 500, 250}}) {
        // For k 0.0005, v0 900 and range 1200, the flight is (exp(0.6) - 1) / 0.45, about 1.827 s,
        // and the drop about 16.37 m. The elevation is then about -0.78 degrees, from which the
        // next statement recovers t.
        const std::vector<double> got =
            eval(call("calcAzAndEl", {shot.range, 0, 0, 0, 0, 0, 0, 0, 0, shot.k, shot.v0}));
        // A stationary target dead ahead: the aim rises by the drop over t.
        const double t = std::sqrt(std::tan(-got[1] / degrees) * shot.range / 4.905);
        EXPECT_NEAR(t, integratedTimeOfFlight(shot.k, shot.v0, shot.range), 1e-7 * t) << "k " << shot.k;
        EXPECT_EQ(got[2], shot.range);
    }
}

TEST_F(QuessarTest, LeadPointIsWhereTheTargetIsAfterTheFlight)
{
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0), speed(-300.0, 300.0), offset(-2.0, 2.0);
    for (int n = 0; n < 200; ++n) {
        const Quaternion q = randomUnitQuaternion(random);
        const std::array<double, 3> p{coordinate(random), coordinate(random), coordinate(random)};
        const std::array<double, 3> u{speed(random), speed(random), speed(random)};
        const std::array<double, 3> o{offset(random), offset(random), offset(random)};
        const double k = 0.0008, v0 = 850.0;
        const double range = std::hypot(p[0], p[1], p[2]);
        // The flight time is taken to the target's present position, not to the lead point, and is
        // not refined afterwards.
        const double t = integratedTimeOfFlight(k, v0, range);
        const std::array<double, 3> lead{p[0] + u[0] * t, p[1] + u[1] * t + 4.905 * t * t, p[2] + u[2] * t};
        std::array<double, 3> body = intoBody(q, lead);
        // The offset is added after the rotation, so it is measured along the body axes.
        for (int i = 0; i < 3; ++i)
            body[i] += o[i];
        ASSERT_TRUE(lua(call("prepareR", {q.x, q.y, q.z, q.w})));
        const std::vector<double> got =
            eval(call("calcAzAndEl", {p[0], p[1], p[2], u[0], u[1], u[2], o[0], o[1], o[2], k, v0}));
        // The integrated flight time is good to about 1e-7 of itself.
        expectPointsAt(body, got, 1e-6, "case " + std::to_string(n));
        EXPECT_NEAR(got[2], range, 1e-9 * range);
    }
}

} // namespace

namespace {

// Passes doubles through the Lua API rather than as source text, so their bits arrive untouched.
// It expects an empty stack and leaves one.
std::vector<double> callQuessar(lua_State* L, const char* name, const std::vector<double>& arguments)
{
    lua_getglobal(L, "Quessar");
    lua_getfield(L, -1, name);
    for (double a : arguments)
        lua_pushnumber(L, a);
    EXPECT_EQ(lua_pcall(L, static_cast<int>(arguments.size()), LUA_MULTRET, 0), 0);
    std::vector<double> results;
    // The call replaces the function and its arguments with the results; the Quessar table stays
    // at index 1, so results begin at 2.
    for (int i = 2; i <= lua_gettop(L); ++i)
        results.push_back(lua_tonumber(L, i));
    lua_settop(L, 0);
    return results;
}

} // namespace

// Every result to the bit, as the documented order of operations gives it
// (tests/pins/make_quessar_pins.cpp made the table). The zero-matrix cases
// come first, while the freshly loaded module has had no prepareR.
TEST_F(QuessarTest, ResultsArePinnedToTheBit)
{
    for (const PinnedCall& call : pinnedCalls()) {
        // An empty quaternion marks a zero-matrix pin. Since prepareR's matrix persists between
        // calls, these pins hold only if the given order is kept.
        if (!call.quaternion.empty()) {
            EXPECT_TRUE(callQuessar(state->L, "prepareR", call.quaternion).empty());
        }
        const std::vector<double> got = callQuessar(state->L, call.function, call.arguments);
        ASSERT_EQ(got.size(), 3u);
        for (int r = 0; r < 3; ++r)
            EXPECT_TRUE(sameDouble(call.results[r], got[r])) << describe(call) << ", result " << r;
    }
}

// The pins' own edge cases say what they are for.
TEST(QuessarPins, HoldTheEdgeCases)
{
    bool negativeZeroAxis2 = false, noDrag = false, zeroMatrix = false;
    for (const auto& pin : quessar_pins::pinnedAims) {
        const double elevation = fromBits(pin.results[1]);
        // Both zeros equal 0, hence the sign tests. For (-100, -0, -5) under the identity each
        // product in the second component is -0, so their sum is too, and the negated atan2 gives
        // +0.
        negativeZeroAxis2 |= !pin.lead && fromBits(pin.arguments[1]) == 0 && std::signbit(fromBits(pin.arguments[1])) &&
                             elevation == 0 && !std::signbit(elevation);
        // With k = 0 the flight time is (exp(0) - 1) / (v0 * 0) = 0 / 0, which makes the angles
        // NaN, while the range never uses it.
        noDrag |= pin.lead && fromBits(pin.arguments[9]) == 0 && fromBits(pin.arguments[10]) != 0 &&
                  std::isnan(elevation) && !std::isnan(fromBits(pin.results[2]));
        zeroMatrix |= pin.zeroMatrix;
    }
    EXPECT_TRUE(negativeZeroAxis2 && noDrag && zeroMatrix);
}
