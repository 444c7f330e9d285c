// Native modules against the same logic in plain Lua and against the
// floor: the Lua-to-C calls and host calls that no implementation avoids.
// Runs in one real Lua state (PUC Lua 5.1 or LuaJIT, as built).
//
//   bench_<engine>                      Google Benchmark table, then the summary
//   bench_<engine> --count CASE N       runs CASE N times and exits (for callgrind);
//                                       with N = 0 only the plain-Lua copies' agreement checks
#include "common/entry_point.h"
#include "host_standin/cockpit_standin.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

lua_State* L = nullptr;

// One unit of work per case: a frame for the exporters, a call for aiming.
constexpr int callsPerIteration = 1000;
constexpr int framesPerIteration = 10;

void fail(const std::string& what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

void run(const std::string& code)
{
    if (luaL_dostring(L, code.c_str()) != 0)
        fail(lua_tostring(L, -1));
}

void openModule(const char* path, const char* openFunction)
{
    if (dlopen(path, RTLD_NOW | RTLD_LOCAL) == nullptr)
        fail(dlerror());
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loadlib");
    lua_pushstring(L, path);
    lua_pushstring(L, openFunction);
    lua_call(L, 2, 1);
    if (lua_isnil(L, -1))
        fail(std::string("cannot open ") + path);
    lua_call(L, 0, 0);
    lua_pop(L, 1);
}

// The floor of a frame: C functions that only read their arguments, and
// the host calls of one of Torvane's frames (the handles it updates, as
// the stand-in logged them) made from C.
volatile double sink;
// Bound by name, and so called through a pointer, as Torvane calls it.
void (*hostUpdate)(void*, double) = nullptr;
std::vector<void*> floorHandles;
std::vector<double> floorValues;

int floorStart(lua_State*)
{
    return 0;
}

int floorSendData(lua_State* state)
{
    sink = static_cast<double>(lua_tointeger(state, 1) + lua_tointeger(state, 2)) + lua_tonumber(state, 3) +
           lua_tonumber(state, 4) + lua_tonumber(state, 5);
    return 0;
}

int floorFinish(lua_State*)
{
    for (std::size_t i = 0; i < floorHandles.size(); ++i)
        hostUpdate(floorHandles[i], floorValues[i]);
    return 0;
}

// The floor of an aiming call: the same arguments read, the same
// math-library calls, three results.
int floorCalcAzAndEl(lua_State* state)
{
    double a[11];
    for (int i = 0; i < 11; ++i)
        a[i] = lua_tonumber(state, i + 1);
    const double t = std::exp(a[9] * a[0]);
    const double r = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double h = std::sqrt(a[3] + a[4] + a[5] + a[6] + a[7] + a[8] + a[10] + t);
    lua_pushnumber(state, std::atan2(a[2], a[0]));
    lua_pushnumber(state, std::atan2(a[1], h));
    lua_pushnumber(state, r);
    return 3;
}

int floorCalcAzAndElDirect(lua_State* state)
{
    const double p1 = lua_tonumber(state, 1), p2 = lua_tonumber(state, 2), p3 = lua_tonumber(state, 3);
    const double r = std::sqrt(p1 * p1 + p2 * p2 + p3 * p3);
    const double h = std::sqrt(p1 * p1 + p3 * p3);
    lua_pushnumber(state, std::atan2(p3, p1));
    lua_pushnumber(state, std::atan2(p2, h));
    lua_pushnumber(state, r);
    return 3;
}

void registerFloors()
{
    void* host = dlopen("libCockpitBase.so", RTLD_NOW | RTLD_NOLOAD);
    if (host == nullptr)
        fail("no host library");
    hostUpdate = entryAs<decltype(hostUpdate)>(dlsym(host, "ed_cockpit_update_parameter_with_number"));
    dlclose(host);
    // The handles of one of Torvane's frames, in its order.
    cockpit_standin_clear_updates();
    cockpit_standin_set_update_log(1);
    run("Torvane.start() Torvane.finish()");
    for (std::size_t u = 0; u < cockpit_standin_update_count(); ++u) {
        floorHandles.push_back(cockpit_standin_update_handle(u));
        floorValues.push_back(static_cast<double>(u) * 0.5);
    }
    cockpit_standin_clear_updates();
    cockpit_standin_set_update_log(0);
    if (floorHandles.empty())
        fail("Torvane's frame updated nothing");
    const luaL_Reg frame[] = {{"start", floorStart}, {"sendData", floorSendData}, {"finish", floorFinish}, {}};
    luaL_register(L, "Floor", frame);
    const luaL_Reg aiming[] = {
        {"calcAzAndEl", floorCalcAzAndEl}, {"calcAzAndElDirect", floorCalcAzAndElDirect}, {}};
    luaL_register(L, "FloorAiming", aiming);
    lua_pop(L, 2);
}

void loadPureLua(const char* global, const std::string& file)
{
    if (luaL_loadfile(L, file.c_str()) != 0)
        fail(lua_tostring(L, -1));
    lua_getglobal(L, "CockpitBase");
    lua_call(L, 1, 1);
    lua_setglobal(L, global);
}

// The plain-Lua exporter must publish exactly what Torvane publishes.
void checkPureLuaExporterAgrees()
{
    auto frames = [](const char* exporter) {
        cockpit_standin_clear_updates();
        cockpit_standin_set_update_log(1);
        run(std::string("local e = ") + exporter + " e.setUpdateRate(0.2) "
            "for f = 1, 3 do e.start() for i = 1, 20 + f do e.sendData(1000 + (i * 7 + f) % 30, i, i + f, 2 * f, -i) end "
            "e.finish() end");
        std::vector<double> values;
        for (std::size_t u = 0; u < cockpit_standin_update_count(); ++u)
            values.push_back(cockpit_standin_update_value(u));
        return values;
    };
    const std::vector<double> native = frames("Torvane");
    const std::vector<double> pure = frames("PureExporter");
    if (native.size() != 3 * floorHandles.size() || pure != native)
        fail("the plain-Lua exporter does not publish what Torvane publishes");
    cockpit_standin_clear_updates();
    cockpit_standin_set_update_log(0);
}

// The plain-Lua aiming calculator must give what Quessar gives, within a
// rounding: LuaJIT may compile its maths in another order.
void checkPureLuaAimingAgrees()
{
    run("local cases = { { 1404, 300, -188, -120, 0, 15, 0, -0.5, 0, 0.0008, 850 }, "
        "{ -900, -50, 2500, 30, 40, -250, 1, 2, 3, 0.0003, 1030 }, { 10, 1, 0.5, 0, 0, 0, 0, 0, 0, 0.002, 500 } } "
        "local function near(a, b) return math.abs(a - b) <= 1e-12 * math.max(1, math.abs(a)) end "
        "for _, q in ipairs({ { 0, 0, 0, 1 }, { 0.1, 0.7, -0.1, 0.7 } }) do "
        "  Quessar.prepareR(unpack(q)) PureAiming.prepareR(unpack(q)) "
        "  for _, c in ipairs(cases) do "
        "    local a1, a2, a3 = Quessar.calcAzAndEl(unpack(c)) local b1, b2, b3 = PureAiming.calcAzAndEl(unpack(c)) "
        "    local d1, d2, d3 = Quessar.calcAzAndElDirect(c[1], c[2], c[3]) "
        "    local e1, e2, e3 = PureAiming.calcAzAndElDirect(c[1], c[2], c[3]) "
        "    if not (near(a1, b1) and near(a2, b2) and near(a3, b3) and near(d1, e1) and near(d2, e2) and near(d3, e3)) "
        "    then error('the plain-Lua aiming calculator does not give what Quessar gives') end "
        "  end "
        "end");
}

void setUp()
{
    L = luaL_newstate();
    luaL_openlibs(L);
    // The host must be in the process before Torvane loads; it is linked.
    cockpit_standin_reset(cockpitStandinDistinctHandles);
    openModule(STANDIN_HOST, "luaopen_CockpitBase");
    openModule(TORVANE_MODULE, TORVANE_OPEN);
    openModule(MELQUIST_MODULE, MELQUIST_OPEN);
    openModule(FIRING_SOLUTION_MODULE, FIRING_SOLUTION_OPEN);
    if (cockpit_standin_request_count() == 0)
        fail("Torvane did not bind to the stand-in host");
    registerFloors();
    loadPureLua("PureExporter", BENCH_DIR "/pure_lua_exporter.lua");
    loadPureLua("PureAiming", BENCH_DIR "/pure_lua_aiming.lua");
    checkPureLuaExporterAgrees();
    checkPureLuaAimingAgrees();
    if (luaL_dofile(L, BENCH_DIR "/bench_cases.lua") != 0)
        fail(lua_tostring(L, -1));
}

void runCase(const char* name, int units)
{
    lua_getglobal(L, "cases");
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1))
        fail(std::string("no case ") + name);
    lua_pushinteger(L, units);
    lua_call(L, 1, 0);
    lua_pop(L, 1);
}

struct Case {
    const char* name;
    int unitsPerIteration;
};

const Case cases[] = {
    {"torvaneFrame", framesPerIteration},       {"floorFrame", framesPerIteration},
    {"pureLuaFrame", framesPerIteration},       {"calcAzAndEl", callsPerIteration},
    {"floorCalcAzAndEl", callsPerIteration},    {"pureLuaCalcAzAndEl", callsPerIteration},
    {"calcAzAndElDirect", callsPerIteration},   {"floorCalcAzAndElDirect", callsPerIteration},
    {"pureLuaCalcAzAndElDirect", callsPerIteration},
    {"solve", callsPerIteration},
    {"track", callsPerIteration},
};

// Nanoseconds per unit of work, by case: the fastest repetition, the one
// least disturbed by the rest of the machine.
std::map<std::string, double> perUnit;

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            for (const Case& c : cases) {
                if (run.run_name.function_name != c.name)
                    continue;
                const double ns = run.GetAdjustedRealTime() / c.unitsPerIteration;
                auto [entry, added] = perUnit.emplace(c.name, ns);
                if (!added && ns < entry->second)
                    entry->second = ns;
            }
        }
    }
};

void printSummary()
{
    struct Row {
        const char* what;
        const char* native;
        const char* floor;
        const char* pure;
    };
    const Row rows[] = {{"Torvane frame", "torvaneFrame", "floorFrame", "pureLuaFrame"},
                        {"calcAzAndEl call", "calcAzAndEl", "floorCalcAzAndEl", "pureLuaCalcAzAndEl"},
                        {"calcAzAndElDirect call", "calcAzAndElDirect", "floorCalcAzAndElDirect",
                         "pureLuaCalcAzAndElDirect"}};
    std::printf("\n%s, time per unit (ns, fastest repetition)\n", LUA_ENGINE);
    std::printf("%-24s %10s %10s %10s %15s %16s\n", "", "native", "floor", "pure Lua", "native/floor",
                "pure Lua/native");
    for (const Row& row : rows) {
        const double native = perUnit[row.native], floor = perUnit[row.floor], pure = perUnit[row.pure];
        std::printf("%-24s %10.1f %10.1f %10.1f %14.3fx %15.2fx\n", row.what, native, floor, pure, native / floor,
                    pure / native);
    }
    std::printf("%s, FiringSolution.track: %.1f ns a sample (a 5 g turn at 60 Hz)\n", LUA_ENGINE, perUnit["track"]);
}

struct Timed {
    double time; // us
    int index;
    int frame;         // 0: a call of a case without frames
    double flightTime; // 0: out of reach
    bool follows;      // a frame after one that answered
};

// The flight time a Lua call left on the stack's top, popped; 0 where none.
double poppedFlightTime()
{
    const double flightTime = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    return flightTime;
}

// One run of a case of frames (a track fed and aimed at, frame by frame)
// from the case's start, each frame's call timed alone, after what comes
// before it: each frame's time kept where it is the fastest yet.
void runFrames(int g, int i, std::vector<Timed>& timed)
{
    lua_getglobal(L, "solveFrames");
    lua_pushinteger(L, g);
    lua_pushinteger(L, i);
    lua_call(L, 2, 2);
    for (std::size_t f = 0; f < timed.size(); ++f) {
        lua_pushvalue(L, -2);
        lua_call(L, 0, 0);
        lua_pushvalue(L, -1);
        const auto start = std::chrono::steady_clock::now();
        lua_call(L, 0, 1);
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        const bool follows = f > 0 && timed[f - 1].flightTime > 0;
        timed[f] = {std::min(timed[f].time, spent.count()), i, static_cast<int>(f) + 1, poppedFlightTime(), follows};
    }
    lua_pop(L, 2);
}

// One run of `solves` solves of a case, from the case's start (outside the
// time): the time a solve.
double solvesOfCase(int g, int i, int solves)
{
    lua_getglobal(L, "solveCase");
    lua_pushinteger(L, g);
    lua_pushinteger(L, i);
    lua_call(L, 2, 1);
    lua_pushinteger(L, solves);
    const auto start = std::chrono::steady_clock::now();
    lua_call(L, 1, 0);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / solves;
}

// Each case of each FiringSolution.solve grid timed alone (the fastest of
// several repetitions), or each frame of a grid of frames: the median, the
// worst answer for flights to 10 s and to 30 s, and the median of the
// targets out of reach.
void printSolveDistribution()
{
    constexpr int solves = 50, repetitions = 7;
    lua_getglobal(L, "prepareSolveGrids");
    lua_call(L, 0, 0);
    lua_getglobal(L, "solveGrids");
    const int grids = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    std::vector<double> everyCase;
    for (int g = 1; g <= grids; ++g) {
        lua_getglobal(L, "solveGrids");
        lua_rawgeti(L, -1, g);
        lua_getfield(L, -1, "name");
        const std::string name = lua_tostring(L, -1);
        lua_getfield(L, -2, "cases");
        const int count = static_cast<int>(lua_objlen(L, -1));
        lua_getfield(L, -3, "together");
        const bool together = lua_toboolean(L, -1);
        lua_getfield(L, -4, "function_");
        const std::string function = lua_isstring(L, -1) ? lua_tostring(L, -1) : "solve";
        lua_getfield(L, -5, "frames");
        const int frames = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 7);
        // The fastest of `repetitions` runs of each case (or frame), each
        // run of the grid through every case once: a slow spell of the
        // machine (seconds) reaches one run of a case, not all of them.
        std::vector<std::vector<Timed>> timed(count);
        for (int i = 1; i <= count; ++i) {
            double flightTime = 0;
            if (frames == 0) {
                lua_getglobal(L, "solveFlightTime");
                lua_pushinteger(L, g);
                lua_pushinteger(L, i);
                lua_call(L, 2, 1);
                flightTime = poppedFlightTime();
            }
            timed[i - 1].assign(frames > 0 ? frames : 1, Timed{INFINITY, i, 0, flightTime, false});
        }
        for (int r = 0; r < repetitions; ++r) {
            for (int i = 1; i <= count; ++i) {
                std::vector<Timed>& t = timed[i - 1];
                if (frames > 0)
                    runFrames(g, i, t);
                else
                    t[0].time = std::min(t[0].time, solvesOfCase(g, i, solves));
            }
        }
        std::vector<Timed> all, unreached;
        for (const std::vector<Timed>& t : timed) {
            for (const Timed& one : t) {
                all.push_back(one);
                if (one.flightTime == 0)
                    unreached.push_back(one);
                if (frames == 0 && together)
                    everyCase.push_back(one.time);
            }
        }
        const auto byTime = [](const Timed& a, const Timed& b) { return a.time < b.time; };
        std::sort(all.begin(), all.end(), byTime);
        std::sort(unreached.begin(), unreached.end(), byTime);
        const auto worstUpTo = [&](double longest) {
            Timed worst{0, 0, 0, 0, false};
            for (const Timed& t : all)
                if (t.flightTime > 0 && t.flightTime <= longest && t.time > worst.time)
                    worst = t;
            return worst;
        };
        // Frames apart: those that follow an answer (the warm start's), the
        // first answers (a search, as solve's), and those out of reach.
        const auto summary = [&](const char* what, bool answered, bool follows) {
            std::vector<double> times; // in order: `all` is sorted
            for (const Timed& t : all)
                if ((t.flightTime > 0) == answered && (!answered || t.follows == follows) &&
                    (!answered || t.flightTime <= 10))
                    times.push_back(t.time);
            const auto at = [&](double fraction) {
                return times.empty() ? 0.0 : times[static_cast<std::size_t>(fraction * (times.size() - 1))];
            };
            // aim's goal for its worst frame, us.
            constexpr double worstGoal = 20;
            const auto over = std::count_if(times.begin(), times.end(), [](double t) { return t > worstGoal; });
            std::printf("    %s: %zu frames, median %.2f us, 99th percentile %.1f us, worst %.1f us, %td over %.0f us\n",
                        what, times.size(), at(0.5), at(0.99), at(1), over, worstGoal);
        };
        const auto where = [](const Timed& t) {
            return "case " + std::to_string(t.index) + (t.frame > 0 ? ", frame " + std::to_string(t.frame) : "");
        };
        const Timed to10 = worstUpTo(10), to30 = worstUpTo(30);
        const std::string units = frames > 0 ? std::to_string(count) + " cases of " + std::to_string(frames) + " frames"
                                             : std::to_string(count) + " cases";
        const std::string calls = frames > 0 ? "frames" : "cases";
        std::printf("%s, FiringSolution.%s over the %s (%s): median %.2f us; worst answer to 10 s %.1f us "
                    "(%s), to 30 s %.1f us (%s); %zu %s out of reach, median %.2f us, worst %.1f us\n",
                    LUA_ENGINE, function.c_str(), name.c_str(), units.c_str(), all[all.size() / 2].time, to10.time,
                    where(to10).c_str(), to30.time, where(to30).c_str(), unreached.size(), calls.c_str(),
                    unreached.empty() ? 0.0 : unreached[unreached.size() / 2].time,
                    unreached.empty() ? 0.0 : unreached.back().time);
        if (frames > 0) {
            summary("answers to 10 s after an answer", true, true);
            summary("first answers to 10 s (a search)", true, false);
            summary("out of reach", false, false);
        }
    }
    std::sort(everyCase.begin(), everyCase.end());
    std::printf("%s, FiringSolution.solve over the benchmark and long grids together (%zu cases): median %.2f us\n",
                LUA_ENGINE, everyCase.size(),
                everyCase[everyCase.size() / 2]);
}

// A cockpit frame of 50 contacts, track and aim each (bench_cases.lua's
// contactFrame): each frame of a run timed alone, the fastest of seven
// runs (each from no tracks); the median, the worst and the first frames.
void printContactFrames()
{
    constexpr int runs = 7;
    lua_getglobal(L, "contactFramesTimed");
    const int frames = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    std::vector<double> fastest(frames, INFINITY);
    int answered = 0;
    for (int run = 0; run < runs; ++run) {
        lua_getglobal(L, "contactRunStart");
        lua_call(L, 0, 0);
        for (int f = 0; f < frames; ++f) {
            lua_getglobal(L, "contactFrame");
            lua_pushinteger(L, f);
            const auto start = std::chrono::steady_clock::now();
            lua_call(L, 1, 1);
            const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
            answered = static_cast<int>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            fastest[f] = std::min(fastest[f], spent.count());
        }
    }
    std::vector<double> sorted = fastest;
    std::sort(sorted.begin(), sorted.end());
    const auto worst = std::max_element(fastest.begin(), fastest.end());
    std::printf("%s, a frame of 50 contacts, track and aim each (%d frames at 60 Hz, %d of 50 aims answered in the "
                "last): median %.1f us, worst %.1f us (frame %td), the first %.1f us, the second %.1f us\n",
                LUA_ENGINE, frames, answered, sorted[sorted.size() / 2], *worst, worst - fastest.begin(), fastest[0],
                fastest[1]);
}

} // namespace

int main(int argc, char** argv)
{
    setUp();
    if (argc == 4 && std::strcmp(argv[1], "--count") == 0) {
        // Counted without the collector: where its steps fall depends on the
        // set-up's allocations, which follow the lengths of the paths, so the
        // counts would depend on where the build lives.
        lua_gc(L, LUA_GCSTOP, 0);
        runCase(argv[2], std::atoi(argv[3]));
        return 0;
    }
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark(c.name, [c](benchmark::State& state) {
            for (auto _ : state)
                runCase(c.name, c.unitsPerIteration);
        });
    }
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary();
    printSolveDistribution();
    printContactFrames();
    lua_close(L);
    return 0;
}
