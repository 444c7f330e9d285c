// sight_envelope: where the aiming modules' solutions hold. For each target
// range, speed and aspect it asks the real modules (Melquist, module
// "Quessar", and FiringSolution, in a real Lua 5.1) for calcAzAndEl and
// solve, fires the reference projectile along each aim, measures the miss
// at closest approach and finds the true firing solution. Prints a table,
// writes DIR/envelope.csv and DIR/envelope.png (through gnuplot), and last
// for each module the range up to which the miss stays below 1 m.
#include "true_solution.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double trustedMiss = 1.0; // m

const char usage[] =
    "usage: sight-envelope --drag K --muzzle-speed V [--ranges FROM:TO:STEP] [--speeds S,S,...]\n"
    "                      [--aspects A,A,...] [--height H] [--out DIR]\n"
    "                      (with --module MELQUIST --firing-solution FIRING_SOLUTION, the modules' paths)\n";

struct Options {
    std::string module, firingSolution;
    double drag = NAN, muzzleSpeed = NAN;
    std::vector<double> ranges, speeds{0, 50, 100, 150}, aspects{0, 90, 180};
    double height = 0;
    std::string out = ".";
};

struct Case {
    double range, speed, aspect;
    AimAngles module;
    ClosestApproach shot;
    // The true firing solution, NaN where there is none.
    AimAngles truth;
    double errorMrad; // between the module's aim and the true one
    // FiringSolution.solve's aim, its flight time and its shot; NaN where
    // it gives none.
    AimAngles solved;
    double solvedTime;
    ClosestApproach solvedShot;
};

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "sight-envelope: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

double number(const std::string& text, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value))
        fail(std::string(what) + " '" + text + "' is not a number");
    return value;
}

std::vector<double> list(const std::string& text, char separator, const char* what)
{
    std::vector<double> values;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, separator))
        values.push_back(number(item, what));
    if (values.empty())
        fail(std::string(what) + " is empty");
    return values;
}

std::vector<double> rangeGrid(const std::string& text)
{
    const std::vector<double> bounds = list(text, ':', "--ranges");
    if (bounds.size() != 3)
        fail("--ranges wants FROM:TO:STEP with 0 < FROM <= TO and STEP > 0");
    const double from = bounds[0], to = bounds[1], step = bounds[2];
    if (!(step > 0) || !(from > 0) || to < from)
        fail("--ranges wants FROM:TO:STEP with 0 < FROM <= TO and STEP > 0");
    std::vector<double> ranges;
    for (long i = 0; from + i * step <= to * (1 + 1e-12); ++i)
        ranges.push_back(from + i * step);
    return ranges;
}

Options parse(int argc, char** argv)
{
    Options o;
    o.ranges = rangeGrid("200:2000:200");
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            fail(flag + " wants a value");
        const std::string value = argv[++i];
        if (flag == "--module")
            o.module = value;
        else if (flag == "--firing-solution")
            o.firingSolution = value;
        else if (flag == "--drag")
            o.drag = number(value, "--drag");
        else if (flag == "--muzzle-speed")
            o.muzzleSpeed = number(value, "--muzzle-speed");
        else if (flag == "--ranges")
            o.ranges = rangeGrid(value);
        else if (flag == "--speeds")
            o.speeds = list(value, ',', "--speeds");
        else if (flag == "--aspects")
            o.aspects = list(value, ',', "--aspects");
        else if (flag == "--height")
            o.height = number(value, "--height");
        else if (flag == "--out")
            o.out = value;
        else
            fail("unknown option " + flag);
    }
    if (o.module.empty())
        fail("--module (the path of Melquist.so) is missing");
    if (o.firingSolution.empty())
        fail("--firing-solution (the path of FiringSolution.so) is missing");
    if (!(o.drag > 0))
        fail("--drag K must be above 0");
    if (!(o.muzzleSpeed > 0))
        fail("--muzzle-speed V must be above 0");
    return o;
}

// The modules in a real Lua 5.1 state, their sights set to the world frame.
lua_State* openModules(const Options& o)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushstring(L, o.module.c_str());
    lua_setglobal(L, "modulePath");
    lua_pushstring(L, o.firingSolution.c_str());
    lua_setglobal(L, "firingSolutionPath");
    if (luaL_dostring(L, "Quessar = assert(package.loadlib(modulePath, 'luaopen_Quessar'))() "
                         "Quessar.prepareR(0, 0, 0, 1) "
                         "FiringSolution = assert(package.loadlib(firingSolutionPath, 'luaopen_FiringSolution'))() "
                         "FiringSolution.prepareR(0, 0, 0, 1)") != 0) {
        std::fprintf(stderr, "sight-envelope: cannot load the modules: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    return L;
}

AimAngles moduleAim(lua_State* L, const Target& t, const Gun& gun)
{
    lua_getglobal(L, "Quessar");
    lua_getfield(L, -1, "calcAzAndEl");
    const double args[] = {t.position.x1, t.position.x2, t.position.x3, t.velocity.x1, t.velocity.x2, t.velocity.x3,
                           0, 0, 0, gun.dragCoefficient, gun.muzzleSpeed};
    for (double a : args)
        lua_pushnumber(L, a);
    if (lua_pcall(L, 11, 3, 0) != 0) {
        std::fprintf(stderr, "sight-envelope: calcAzAndEl failed: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    const AimAngles aim{lua_tonumber(L, -3), lua_tonumber(L, -2)};
    lua_pop(L, 4);
    return aim;
}

// FiringSolution.solve's aim and flight time, NaN where it gives none.
AimAngles solvedAim(lua_State* L, const Target& t, const Gun& gun, double& flightTime)
{
    lua_getglobal(L, "FiringSolution");
    lua_getfield(L, -1, "solve");
    const double args[] = {t.position.x1, t.position.x2, t.position.x3, t.velocity.x1, t.velocity.x2, t.velocity.x3,
                           0, 0, 0, gun.dragCoefficient, gun.muzzleSpeed};
    for (double a : args)
        lua_pushnumber(L, a);
    if (lua_pcall(L, 11, 4, 0) != 0) {
        std::fprintf(stderr, "sight-envelope: solve failed: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    const bool found = lua_isnumber(L, -4);
    const AimAngles aim{found ? lua_tonumber(L, -4) : NAN, found ? lua_tonumber(L, -3) : NAN};
    flightTime = found ? lua_tonumber(L, -1) : NAN;
    lua_pop(L, 5);
    return aim;
}

std::string fixed(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void writeCsv(const std::string& path, const std::vector<Case>& cases)
{
    std::ofstream csv(path);
    csv << "range_m,target_speed_mps,aspect_deg,azimuth_deg,elevation_deg,true_azimuth_deg,true_elevation_deg,"
           "error_mrad,miss_m,flight_time_s,solve_azimuth_deg,solve_elevation_deg,solve_miss_m,solve_flight_time_s\n";
    for (const Case& c : cases) {
        csv << fixed(c.range, 3) << ',' << fixed(c.speed, 3) << ',' << fixed(c.aspect, 3) << ','
            << fixed(c.module.azimuth, 6) << ',' << fixed(c.module.elevation, 6) << ','
            << fixed(c.truth.azimuth, 6) << ',' << fixed(c.truth.elevation, 6) << ',' << fixed(c.errorMrad, 4) << ',' << fixed(c.shot.distance, 4) << ','
            << fixed(c.shot.time, 4) << ',' << fixed(c.solved.azimuth, 6) << ',' << fixed(c.solved.elevation, 6)
            << ',' << fixed(c.solvedShot.distance, 6) << ',' << fixed(c.solvedTime, 6) << '\n';
    }
    if (!csv)
        fail("cannot write " + path);
}

// A string as gnuplot reads it, in single quotes.
std::string gnuplotQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char ch : text)
        quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    return quoted + "'";
}

// Miss against range, one line per speed and aspect, log scale, the 1 m
// line dashed: one panel for calcAzAndEl, one for FiringSolution.solve
// (out of reach left out; misses below a micrometre drawn at one).
void drawFigure(const Options& o, const std::vector<Case>& cases)
{
    const std::string data = o.out + "/envelope-series.dat";
    std::ofstream series(data);
    std::size_t blocks = 0;
    for (bool solved : {false, true})
        for (double speed : o.speeds)
            for (double aspect : o.aspects) {
                series << (blocks++ ? "\n\n" : "") << "\"" << fixed(speed, 0) << " m/s, aspect " << fixed(aspect, 0)
                       << "°\"\n";
                for (const Case& c : cases)
                    if (c.speed == speed && c.aspect == aspect) {
                        const double miss = solved ? c.solvedShot.distance : c.shot.distance;
                        if (!std::isnan(miss))
                            series << c.range << ' ' << std::max(miss, 1e-6) << '\n';
                    }
            }
    series.close();
    const std::size_t perPanel = blocks / 2;
    FILE* gnuplot = popen("gnuplot", "w");
    if (gnuplot == nullptr)
        fail("cannot run gnuplot (scripts/setup tools installs it)");
    const std::string gun = "k = " + fixed(o.drag, 6) + " 1/m, v0 = " + fixed(o.muzzleSpeed, 0) + " m/s, height " +
                            fixed(o.height, 0) + " m";
    std::fprintf(gnuplot,
                 "set terminal pngcairo size 1400,650 font ',11'\n"
                 "set output %s\n"
                 "set multiplot layout 1,2 title %s\n"
                 "set xlabel 'range (m)'\nset ylabel 'miss at closest approach (m)'\n"
                 "set logscale y\nset format y '%%g'\nset grid\nset key outside bottom center horizontal maxcols 3\n"
                 "set arrow from graph 0, first 1 to graph 1, first 1 nohead dashtype 2\n"
                 "set title 'calcAzAndEl'\nset yrange [1e-4:*]\n"
                 "plot for [i=0:%zu] %s index i using 1:2 with linespoints title columnheader(1)\n"
                 "set title 'FiringSolution.solve (out of reach left out)'\nset yrange [1e-6:2]\n"
                 "plot for [i=%zu:%zu] %s index i using 1:2 with linespoints title columnheader(1)\n"
                 "unset multiplot\n",
                 gnuplotQuoted(o.out + "/envelope.png").c_str(),
                 gnuplotQuoted("against the reference projectile: " + gun).c_str(), perPanel - 1,
                 gnuplotQuoted(data).c_str(), perPanel, blocks - 1, gnuplotQuoted(data).c_str());
    if (pclose(gnuplot) != 0)
        fail("gnuplot failed to draw " + o.out + "/envelope.png");
}

// The range up to which `miss` stays below 1 m for every speed and aspect,
// NaN when it does not at the first.
template <typename Miss>
double trustedUpTo(const Options& o, const std::vector<Case>& cases, Miss miss)
{
    double upTo = NAN;
    for (double range : o.ranges) {
        for (const Case& c : cases)
            if (c.range == range && !(miss(c) < trustedMiss))
                return upTo;
        upTo = range;
    }
    return upTo;
}

void printVerdict(const char* function, double upTo, const Options& o)
{
    if (std::isnan(upTo))
        std::printf("%s: miss below 1 m for every speed and aspect: at no range asked (from %.0f m)\n", function,
                    o.ranges.front());
    else
        std::printf("%s: miss below 1 m for every speed and aspect up to %.0f m\n", function, upTo);
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    const Gun gun{o.drag, o.muzzleSpeed};
    std::error_code made;
    std::filesystem::create_directories(o.out, made);
    if (made)
        fail("cannot make " + o.out + ": " + made.message());
    lua_State* L = openModules(o);

    std::vector<Case> cases;
    for (double range : o.ranges)
        for (double speed : o.speeds)
            for (double aspect : o.aspects) {
                const double a = aspect * pi / 180;
                const Target target{{range, o.height, 0}, {speed * std::cos(a), 0, speed * std::sin(a)}};
                Case c{range, speed, aspect, moduleAim(L, target, gun), {}, {NAN, NAN}, NAN, {}, NAN, {}};
                c.shot = fire(gun, c.module, target);
                c.solved = solvedAim(L, target, gun, c.solvedTime);
                c.solvedShot = std::isnan(c.solvedTime) ? ClosestApproach{NAN, {NAN, NAN, NAN}, NAN, false}
                                                        : fire(gun, c.solved, target);
                if (const auto truth = trueFiringSolution(gun, target, c.module)) {
                    c.truth = truth->aim;
                    c.errorMrad = angleBetween(c.module, c.truth) * 1000;
                }
                cases.push_back(c);
            }
    lua_close(L);

    std::printf("%8s %6s %6s %10s %10s %10s %10s %10s %10s %8s %12s %12s\n", "range_m", "speed", "aspect",
                "azimuth", "elevation", "true_az", "true_el", "error_mrad", "miss_m", "time_s", "solve_miss_m",
                "solve_time_s");
    for (const Case& c : cases) {
        std::printf("%8.0f %6.0f %6.0f %10.4f %10.4f %10s %10s %10s %10.3f %8.3f %12s %12s\n", c.range, c.speed,
                    c.aspect, c.module.azimuth, c.module.elevation, fixed(c.truth.azimuth, 4).c_str(),
                    fixed(c.truth.elevation, 4).c_str(), fixed(c.errorMrad, 3).c_str(), c.shot.distance, c.shot.time,
                    fixed(c.solvedShot.distance, 5).c_str(), fixed(c.solvedTime, 3).c_str());
    }
    writeCsv(o.out + "/envelope.csv", cases);
    drawFigure(o, cases);

    const auto unreached = std::count_if(cases.begin(), cases.end(), [](const Case& c) { return std::isnan(c.solvedTime); });
    std::printf("FiringSolution.solve: %zu of %zu cases out of reach\n", static_cast<std::size_t>(unreached),
                cases.size());
    printVerdict("calcAzAndEl", trustedUpTo(o, cases, [](const Case& c) { return c.shot.distance; }), o);
    // solve's "out of reach" is right where the reference finds no true
    // solution either.
    const auto solvedMiss = [](const Case& c) {
        return std::isnan(c.solvedTime) && std::isnan(c.truth.azimuth) ? 0.0 : c.solvedShot.distance;
    };
    printVerdict("FiringSolution.solve", trustedUpTo(o, cases, solvedMiss), o);
    return 0;
}
