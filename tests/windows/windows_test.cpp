// The Windows DLLs under Wine: Torvane binds the stand-in host through
// GetModuleHandleW and GetProcAddress, publishes frames, stays inert without
// a whole host or when memory runs out during its load, and unloads
// cleanly; Melquist gives the Linux suite's results; FiringSolution's aims
// hit, judged by the sight-tuning reference trajectory.
#include "allocation_control.h"
#include "host_log.h"
#include "lua_standin.h"
#include "pins/pinned_calls.h"
#include "platform/platform_results.h"
#include "platform/random_calls.h"
#include "quessar_cases.h"
#include "trajectory.h"
#include "true_solution.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Found by the test build of Torvane.dll, whose allocations it counts.
extern "C" {
__declspec(dllexport) AllocationControl torvaneAllocationControl = {0, 0, 0, 0};
}

namespace {

template <typename Function>
Function entry(HMODULE library, const char* name)
{
    FARPROC address = GetProcAddress(library, name);
    EXPECT_NE(address, nullptr) << "entry point " << name;
    Function function;
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// The stand-in host, loaded by path and read through its control interface.
struct Host : StandinControl {
    explicit Host(const wchar_t* path = L"CockpitBase.dll") : StandinControl{}, library(LoadLibraryW(path))
    {
        EXPECT_NE(library, nullptr) << "the stand-in host loads";
        if (library == nullptr)
            return;
        std::string missing;
        static_cast<StandinControl&>(*this) =
            bindStandinControl([this](const char* name) { return entry<void*>(library, name); }, missing);
        EXPECT_EQ(missing, "") << "the stand-in's control interface";
        reset(cockpitStandinDistinctHandles);
    }
    ~Host() { close(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    void close()
    {
        if (library != nullptr) {
            EXPECT_NE(FreeLibrary(library), 0);
        }
        library = nullptr;
    }

    HMODULE library;
};

// A module opened through its luaopen function, its functions called by name.
struct Module {
    Module(const wchar_t* path, const char* openFunction, const char* tableName) : library(LoadLibraryW(path))
    {
        EXPECT_NE(library, nullptr) << "loads " << tableName;
        if (library == nullptr)
            return;
        EXPECT_EQ(entry<lua_CFunction>(library, openFunction)(&state), 1) << openFunction << " returns the table";
        EXPECT_STREQ(state.registeredName, tableName);
    }
    ~Module() { close(); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    void close()
    {
        if (library != nullptr) {
            EXPECT_NE(FreeLibrary(library), 0);
        }
        library = nullptr;
    }

    std::vector<double> call(const char* name, const std::vector<double>& arguments)
    {
        lua_CFunction function = nullptr;
        for (const luaL_Reg* r = state.registered; r != nullptr && r->name != nullptr; ++r)
            if (std::strcmp(r->name, name) == 0)
                function = r->func;
        EXPECT_NE(function, nullptr) << "module function " << name;
        if (function == nullptr)
            return {};
        state.argumentCount = static_cast<int>(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i)
            state.arguments[i] = arguments[i];
        state.resultCount = 0;
        EXPECT_EQ(function(&state), state.resultCount) << name << " returns what it pushed";
        return std::vector<double>(state.results, state.results + state.resultCount);
    }

    HMODULE library;
    lua_State state{};
};

// Two frames of 60 contacts: ten beyond the 50 slots each time.
void runFrames(Module& torvane)
{
    torvane.call("ExportInit", {});
    torvane.call("setUpdateRate", {0.2});
    for (int frame = 0; frame < 2; ++frame) {
        torvane.call("start", {});
        for (int i = 0; i < 60; ++i)
            torvane.call("sendData", {double(i), 1, double(frame), 2, 3});
        torvane.call("finish", {});
    }
}

bool loaded(const wchar_t* name)
{
    return GetModuleHandleW(name) != nullptr;
}

} // namespace

TEST(TorvaneDll, WithoutTheHostLibraryIsInertAndLoadsNone)
{
    ASSERT_FALSE(loaded(L"CockpitBase.dll"));
    Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    EXPECT_FALSE(loaded(L"CockpitBase.dll")) << "loading Torvane loaded the host library";
    // Loaded after Torvane, the host is not bound, and sees no call.
    Host host;
    runFrames(torvane);
    torvane.close();
    EXPECT_EQ(host.requestCount(), 0u);
    EXPECT_EQ(host.updateCount(), 0u);
}

TEST(TorvaneDll, AHostLibraryLackingAnEntryPointIsNeverCalled)
{
    for (const wchar_t* path : {L"host_without_get\\CockpitBase.dll", L"host_without_update\\CockpitBase.dll"}) {
        Host host(path);
        Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");
        runFrames(torvane);
        torvane.close();
        EXPECT_EQ(host.requestCount(), 0u) << "no request through either entry point";
        EXPECT_EQ(host.updateCount(), 0u);
        host.close();
        EXPECT_FALSE(loaded(L"CockpitBase.dll"));
    }
}

TEST(TorvaneDll, RegistersEveryParameterAndPublishesFrames)
{
    Host host;
    Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");

    ASSERT_EQ(host.requestCount(), requestsPerLoad);
    EXPECT_EQ(requestLogDifference(host), "");
    EXPECT_EQ(host.updateCount(), 0u) << "the load writes nothing";

    const char* order[] = {"ExportInit", "start", "finish", "sendData", "setUpdateRate"};
    int registered = 0;
    for (const luaL_Reg* r = torvane.state.registered; r != nullptr && r->name != nullptr; ++r, ++registered) {
        EXPECT_TRUE(registered < 5 && std::strcmp(r->name, order[registered]) == 0) << r->name;
    }
    EXPECT_EQ(registered, 5);

    // The moved contact of the worked example, and an identifier of 2^32 + 5.
    torvane.call("start", {});
    for (double id : {1, 2, 3})
        torvane.call("sendData", {id, 0, 0, 0, 0});
    torvane.call("sendData", {17, 4, 100, 50, 10});
    EXPECT_TRUE(torvane.call("finish", {}).empty()) << "finish returns nothing";
    torvane.call("start", {});
    torvane.call("sendData", {17, 4, 102, 50, 9});
    torvane.call("sendData", {4294967301.0, 4294967295.0, 1, 1, 1});
    torvane.call("finish", {});

    ASSERT_EQ(host.updateCount(), 2 * updatesPerFrame);
    const std::vector<void*> handles = parameterHandles(host);
    for (std::size_t u = 0; u < host.updateCount(); ++u) {
        EXPECT_EQ(host.updateHandle(u), handles[u % updatesPerFrame]) << "update " << u;
    }
    // The second frame's value of a parameter, where the model says the frame writes it.
    auto published = [&](const std::string& name) {
        return host.updateValue(updatesPerFrame + exporter_model::updatePosition(name));
    };
    using exporter_model::slotParameter;
    const double slot0[] = {17, 102, 50, 9, 4, 10, 0, -5};
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(published(slotParameter(0, exporter_model::fields[f])), slot0[f]) << "worked example, field " << f;
    }
    EXPECT_EQ(published(slotParameter(1, "ID")), 5) << "the low 32 bits of the identifier";
    EXPECT_EQ(published(slotParameter(1, "TYPE")), -1) << "the low 32 bits of the type, signed";
    EXPECT_EQ(published(exporter_model::updateFlagName), 1.0);

    const std::size_t requests = host.requestCount(), updates = host.updateCount();
    torvane.close();
    EXPECT_FALSE(loaded(L"Torvane.dll"));
    EXPECT_EQ(host.requestCount(), requests) << "unload makes no host call";
    EXPECT_EQ(host.updateCount(), updates) << "unload makes no host call";
}

TEST(TorvaneDll, EachLoadRegistersAgainAndHoldsNoReferenceOnTheHost)
{
    Host host;
    {
        Module first(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    }
    Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    EXPECT_EQ(host.requestCount(), 2 * requestsPerLoad);
    host.close();
    EXPECT_FALSE(loaded(L"CockpitBase.dll")) << "Torvane lengthens the host library's life";
}

// The DLL against the Linux suite's model of the exporter: a seeded random
// sequence of frames (more than 50 contacts, repeated, moved and lost
// identifiers, frames without start, a second finish, odd intervals), every
// update's handle and value compared to the bit.
TEST(TorvaneDll, AgreesWithTheExporterModel)
{
    Host host;
    Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    ASSERT_EQ(host.requestCount(), requestsPerLoad);
    ASSERT_EQ(requestLogDifference(host), "");
    const std::vector<void*> handles = parameterHandles(host);
    exporter_model::Exporter model;
    std::mt19937_64 random(7);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    // Mostly finite intervals, whose quotients show any change of formula.
    const double intervals[] = {0.2, 0.1, 0.3, 0.07, 1.0 / 30, -0.3, 0.2, 0.3, 0.0, -1 / HUGE_VAL, NAN};
    std::size_t checked = 0;
    for (int frame = 0; frame < 60; ++frame) {
        if (pick(8) != 0) {
            torvane.call("start", {});
            model.start();
        }
        const std::size_t contacts = pick(5) == 0 ? 45 + pick(20) : pick(20);
        for (std::size_t c = 0; c < contacts; ++c) {
            const double id = pick(6) == 0 ? 4294967296.0 + double(pick(3)) : double(pick(12)) - 1;
            const double type = double(pick(9)), x = uniform(-5000, 5000), y = double(pick(64)), z = uniform(-1, 1);
            torvane.call("sendData", {id, type, x, y, z});
            model.sendData(static_cast<long long>(id), static_cast<long long>(type), x, y, z);
        }
        if (pick(4) == 0) {
            const double interval = intervals[pick(std::size(intervals))];
            torvane.call("setUpdateRate", {interval});
            model.setUpdateRate(interval);
        }
        for (int again = pick(10) == 0 ? 2 : 1; again > 0; --again) {
            torvane.call("finish", {});
            const std::vector<exporter_model::Update> expected = model.finish();
            ASSERT_EQ(frameDifference(host, checked, handles, expected), "") << "frame " << frame;
            checked += expected.size();
        }
    }
}

// The test build of Torvane.dll counts its allocations in torvaneAllocationControl.
TEST(TorvaneDll, FreesItsHandleListsAtFreeLibrary)
{
    Host host;
    torvaneAllocationControl = {0, 0, 0, 0};
    Module torvane(L"allocation_hook\\Torvane.dll", "luaopen_Torvane", "Torvane");
    EXPECT_EQ(host.requestCount(), requestsPerLoad);
    EXPECT_GT(torvaneAllocationControl.live, 0) << "the handle lists live while loaded";
    runFrames(torvane);
    torvane.close();
    EXPECT_EQ(torvaneAllocationControl.live, 0) << "FreeLibrary left allocations behind";
}

// The N-th allocation of the load fails, for every N until the load needs
// no more: the host survives, the exporter is inert and nothing leaks.
TEST(TorvaneDll, AnAllocationFailureAnywhereInTheLoadLeavesAnInertExporter)
{
    long failAt = 1;
    for (;; ++failAt) {
        Host host;
        torvaneAllocationControl = {failAt, 0, 0, 0};
        Module torvane(L"allocation_hook\\Torvane.dll", "luaopen_Torvane", "Torvane");
        ASSERT_NE(torvane.library, nullptr) << "the load failed at allocation " << failAt;
        const bool failed = torvaneAllocationControl.failed != 0;
        if (failed) {
            EXPECT_EQ(torvaneAllocationControl.live, 0) << "allocation " << failAt << " failed and the lists stayed";
        }
        EXPECT_LE(host.requestCount(), requestsPerLoad);
        runFrames(torvane);
        EXPECT_EQ(host.updateCount(), failed ? 0u : 2 * updatesPerFrame) << "allocation " << failAt;
        torvane.close();
        EXPECT_EQ(torvaneAllocationControl.live, 0) << "allocation " << failAt;
        if (!failed || HasFailure())
            break;
    }
    EXPECT_GT(failAt, 9) << "the load should allocate its eight lists and the longer names";
    RecordProperty("allocationFailuresSurvived", std::to_string(failAt - 1));
    std::printf("the load survived a failure at each of its %ld allocations\n", failAt - 1);
}

namespace {

using namespace quessar_cases;

} // namespace

TEST(MelquistDll, GivesTheEdgeCasesResults)
{
    for (const AimCase& c : aimCases()) {
        Module quessar(L"Melquist.dll", "luaopen_Quessar", "Quessar");
        if (c.sight != Sight::zeroMatrix) {
            EXPECT_TRUE(quessar.call("prepareR", quaternionOf(c.sight)).empty()) << "prepareR returns nothing";
        }
        const std::vector<double> got = quessar.call(c.lead ? "calcAzAndEl" : "calcAzAndElDirect", c.arguments);
        ASSERT_EQ(got.size(), 3u) << describe(c);
        EXPECT_TRUE(matches(c.azimuth, got[0])) << describe(c) << " azimuth";
        EXPECT_TRUE(matches(c.elevation, got[1])) << describe(c) << " elevation";
        EXPECT_TRUE(matches(c.range, got[2])) << describe(c) << " range";
    }
}

// The Linux suite's pinned results. The math library the DLL links (MinGW's
// and msvcrt's atan2 and exp) rounds differently from glibc's in the last
// place for the values listed here, as measured: each of those may be off by
// the measured distance (docs/reliability.md), every other one must match
// to the bit.
struct KnownDifference {
    int result;               // 0 azimuth, 1 elevation, 2 range
    std::uint64_t pinnedBits; // the Linux result, which names the case wherever the generator puts it
    std::uint64_t ulps;
};
// The elevation of a lead-point solution (pinned case 71 when measured).
constexpr KnownDifference differsFromGlibc[] = {{1, 0x4030608a5979977au, 1}};

std::uint64_t allowedUlps(int result, double pinned)
{
    for (const KnownDifference& d : differsFromGlibc)
        if (d.result == result && d.pinnedBits == bitsOf(pinned))
            return d.ulps;
    return 0;
}

TEST(MelquistDll, MatchesThePinnedResults)
{
    std::uint64_t worst = 0;
    int differing = 0, values = 0;
    Module quessar(L"Melquist.dll", "luaopen_Quessar", "Quessar");
    for (const PinnedCall& call : pinnedCalls()) {
        if (!call.quaternion.empty())
            quessar.call("prepareR", call.quaternion);
        const std::vector<double> got = quessar.call(call.function, call.arguments);
        ASSERT_EQ(got.size(), 3u);
        for (int r = 0; r < 3; ++r) {
            const double expected = call.results[r];
            const std::uint64_t distance = ulpDistance(expected, got[r]);
            ++values;
            if (distance != 0) {
                ++differing;
                std::printf("%s, result %d: %d ulp from glibc's\n", describe(call).c_str(), r, int(distance));
            }
            if (distance > worst)
                worst = distance;
            EXPECT_LE(distance, allowedUlps(r, expected))
                << describe(call) << ", result " << r << ": expected " << expected << ", got " << got[r];
            if (std::isnan(expected) || expected == 0) {
                EXPECT_EQ(std::signbit(expected) || std::isnan(expected), std::signbit(got[r]) || std::isnan(got[r]))
                    << describe(call) << ": the sign of a zero";
            }
        }
    }
    RecordProperty("valuesDifferingFromGlibc", differing);
    RecordProperty("worstUlps", static_cast<int>(worst));
    std::printf("pinned results: %d of %d values differ from glibc's, by at most %d ulp\n", differing, values,
                static_cast<int>(worst));
}

// Shots built backwards (a barrel direction, a flight time, the target put
// where the round then is) must be hit no later; impossible targets and
// arguments that describe no shot give nil and the reason.
TEST(FiringSolutionDll, HitsTargetsBuiltBackwardsAndGivesReasons)
{
    Module solver(L"FiringSolution.dll", "luaopen_FiringSolution", "FiringSolution");
    std::mt19937_64 random(14);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const double half = 0.4;
    solver.call("prepareR", {0, std::sin(half), 0, std::cos(half)});
    const BodyFrame frame = bodyFrameFromQuaternion(0, std::sin(half), 0, std::cos(half));
    for (int i = 0; i < 40; ++i) {
        const double k = i % 8 == 0 ? 0.0 : uniform(0, 0.002), v0 = uniform(500, 1200), time = uniform(0.1, 6);
        const double e = uniform(-1, 1), a = uniform(-3, 3);
        const Vec3 barrel{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
        const Vec3 shooter{uniform(-150, 150), uniform(-100, 100), uniform(-150, 150)};
        const Vec3 velocity{uniform(-170, 170), uniform(-50, 50), uniform(-170, 170)};
        const Vec3 met = fly(Ballistics{k}, shooter + v0 * barrel, time).back().position;
        const Vec3 p = met - time * velocity;
        const std::vector<double> r = solver.call("solve", {p.x1, p.x2, p.x3, velocity.x1, velocity.x2, velocity.x3, 0,
                                                            0, 0, k, v0, shooter.x1, shooter.x2, shooter.x3});
        ASSERT_EQ(r.size(), 4u) << "case " << i;
        const ClosestApproach approach = closestApproach(
            Ballistics{k}, shooter + v0 * aimDirection({r[0], r[1]}, frame), Target{p, velocity}, 60.0);
        EXPECT_LT(approach.distance, 0.01) << "case " << i;
        EXPECT_LT(std::fabs(approach.time - r[3]), 1e-3) << "case " << i;
        EXPECT_LE(r[3], time + 1e-3) << "case " << i;
        EXPECT_EQ(r[2], norm(p)) << "case " << i;
    }
    struct Refused {
        std::vector<double> arguments;
        const char* reason;
    };
    const Refused refused[] = {
        {{1000, 0, 0, 400, 0, 0, 0, 0, 0, 0.002, 500}, "out of reach"},
        {{40000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 1200}, "out of reach"},
        {{1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 0}, "bad input"},
        {{1000, 0, 0, 0, 0, 0, 0, 0, 0, -0.0008, 850}, "bad input"},
        {{1000, NAN, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850}, "bad input"},
        {{1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850, HUGE_VAL}, "bad input"},
    };
    for (const Refused& r : refused) {
        ASSERT_EQ(solver.call("solve", r.arguments).size(), 2u) << r.reason;
        EXPECT_EQ(solver.state.kinds[0], StandinValue::nil);
        ASSERT_EQ(solver.state.kinds[1], StandinValue::string);
        EXPECT_STREQ(solver.state.strings[1], r.reason);
    }
}

// No answer before an orientation, nor after a quaternion that names no
// rotation; a quaternion of another length than 1 is normalised.
// A target in a 5 g turn in a crosswind: solve with its acceleration, and
// aim at it tracked from its exact positions at 20 Hz, both hit it as the
// reference judges (wind and manoeuvre included); an id never tracked has
// no track.
TEST(FiringSolutionDll, HitsATurningTargetInTheWindTrackedOrGiven)
{
    Module solver(L"FiringSolution.dll", "luaopen_FiringSolution", "FiringSolution");
    solver.call("prepareR", {0, 0, 0, 1});
    const Vec3 wind{12, 0, -8};
    solver.call("setWind", {wind.x1, wind.x2, wind.x3});
    const double k = 0.0008, v0 = 850, speed = 250, turn = 5 * 9.81 / speed;
    // A level turn from (1400, 300, -200) heading along -e1, turning
    // toward +e3.
    const auto at = [&](double t) {
        return Vec3{1400 - speed * std::sin(turn * t) / turn, 300, -200 + speed * (1 - std::cos(turn * t)) / turn};
    };
    for (int i = 0; i <= 20; ++i)
        ASSERT_EQ(solver.call("track", {5, i / 20.0, at(i / 20.0).x1, at(i / 20.0).x2, at(i / 20.0).x3}).size(), 10u);
    const Vec3 p = at(1.0), u{-speed * std::cos(turn), 0, speed * std::sin(turn)};
    const Vec3 a{speed * turn * std::sin(turn), 0, speed * turn * std::cos(turn)};
    const Ballistics ballistics{k, standardGravity, referenceStepSeconds, wind};
    const Target target{p, u, a};
    const std::vector<double> solved =
        solver.call("solve", {p.x1, p.x2, p.x3, u.x1, u.x2, u.x3, 0, 0, 0, k, v0, 0, 0, 0, a.x1, a.x2, a.x3});
    const std::vector<double> aimed = solver.call("aim", {5, 1.0, 0, 0, 0, 0, 0, 0, k, v0});
    for (const std::vector<double>& r : {solved, aimed}) {
        ASSERT_EQ(r.size(), 4u);
        const ClosestApproach c = closestApproach(ballistics, v0 * aimDirection({r[0], r[1]}), target, 60.0);
        EXPECT_LT(c.distance, 0.01);
        EXPECT_LT(std::fabs(c.time - r[3]), 1e-3);
    }
    ASSERT_EQ(solver.call("aim", {6, 1.0, 0, 0, 0, 0, 0, 0, k, v0}).size(), 2u);
    EXPECT_STREQ(solver.state.strings[1], "no track");
}

// How far the DLLs' results are from the Linux modules' over random calls
// (platform_results.h): measured and printed, and held to what the README
// says. Each differs in the last bits at most, where the two math
// libraries round apart; solve answers or refuses alike.
TEST(Platforms, ResultsAgreeWithLinuxToTheLastBits)
{
    Module quessar(L"Melquist.dll", "luaopen_Quessar", "Quessar");
    Module solver(L"FiringSolution.dll", "luaopen_FiringSolution", "FiringSolution");
    quessar.call("prepareR", {0.1, 0.7, -0.1, 0.7});
    solver.call("prepareR", {0.1, 0.7, -0.1, 0.7});
    RandomCalls calls;
    int quessarDiffering = 0, solveDiffering = 0, answered = 0;
    std::uint64_t quessarUlps = 0, solveUlps = 0;
    for (int i = 0; i < platform_results::quessarCalls; ++i) {
        const std::vector<double> r = quessar.call("calcAzAndEl", calls.aiming());
        ASSERT_EQ(r.size(), 3u);
        bool differs = false;
        for (int j = 0; j < 3; ++j) {
            const std::uint64_t ulps = ulpDistance(platform_results::quessar[i][j], r[j]);
            quessarUlps = std::max(quessarUlps, ulps);
            differs = differs || ulps > 0;
        }
        quessarDiffering += differs;
    }
    for (int i = 0; i < platform_results::solveCalls; ++i) {
        const std::vector<double> r = solver.call("solve", calls.solving());
        const bool linuxAnswered = platform_results::solve[i][3] >= 0;
        ASSERT_EQ(r.size() == 4, linuxAnswered) << "solve call " << i << " answers on one platform only";
        if (!linuxAnswered)
            continue;
        ++answered;
        bool differs = false;
        for (int j = 0; j < 4; ++j) {
            const std::uint64_t ulps = ulpDistance(platform_results::solve[i][j], r[j]);
            solveUlps = std::max(solveUlps, ulps);
            differs = differs || ulps > 0;
        }
        solveDiffering += differs;
    }
    std::printf("calcAzAndEl: %d of %d calls differ from Linux, by at most %llu ulp; solve: %d of %d answers, "
                "by at most %llu ulp\n",
                quessarDiffering, platform_results::quessarCalls, static_cast<unsigned long long>(quessarUlps),
                solveDiffering, answered, static_cast<unsigned long long>(solveUlps));
    EXPECT_LE(quessarUlps, 16u);
    EXPECT_LE(solveUlps, 100000u);
}

TEST(FiringSolutionDll, AimsOnlyWithAnOrientation)
{
    Module solver(L"FiringSolution.dll", "luaopen_FiringSolution", "FiringSolution");
    const std::vector<double> shot{1000, 50, -30, 20, 0, 40, 0, 0, 0, 0.0008, 850};
    const auto reason = [&] {
        EXPECT_EQ(solver.call("solve", shot).size(), 2u);
        return std::string(solver.state.kinds[1] == StandinValue::string ? solver.state.strings[1] : "");
    };
    EXPECT_EQ(reason(), "no orientation");
    solver.call("prepareR", {0, 0.3, 0, 0.9});
    const std::vector<double> unit = solver.call("solve", shot);
    ASSERT_EQ(unit.size(), 4u);
    for (const std::vector<double>& q : {std::vector<double>{1e300, 0, 0, 1}, {0, 0, 0, 0}, {NAN, 0, 0, 1}}) {
        solver.call("prepareR", q);
        EXPECT_EQ(reason(), "no orientation") << q[0];
    }
    solver.call("prepareR", {0, 3, 0, 9});
    const std::vector<double> scaled = solver.call("solve", shot);
    ASSERT_EQ(scaled.size(), 4u);
    EXPECT_NEAR(scaled[0], unit[0], 1e-12);
    EXPECT_NEAR(scaled[1], unit[1], 1e-12);
}
