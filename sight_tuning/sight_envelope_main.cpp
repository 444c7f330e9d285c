// sight_envelope: where the aiming module's lead solution holds. For each
// target range, speed and aspect it asks the real module (Melquist, module
// "Quessar", in a real Lua 5.1) for calcAzAndEl, fires the reference
// projectile along that aim, measures the miss at closest approach and finds
// the true firing solution. Prints a table, writes DIR/envelope.csv and
// DIR/envelope.png (through gnuplot), and last the range up to which the
// miss stays below 1 m.
#include "true_solution.h"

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
    "                      [--aspects A,A,...] [--height H] [--out DIR]\n";

struct Options {
    std::string module;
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
    if (!(o.drag > 0))
        fail("--drag K must be above 0");
    if (!(o.muzzleSpeed > 0))
        fail("--muzzle-speed V must be above 0");
    return o;
}

// The module in a real Lua 5.1 state, its sight set to the world frame.
lua_State* openModule(const std::string& path)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushstring(L, path.c_str());
    lua_setglobal(L, "modulePath");
    if (luaL_dostring(L, "Quessar = assert(package.loadlib(modulePath, 'luaopen_Quessar'))() "
                         "Quessar.prepareR(0, 0, 0, 1)") != 0) {
        std::fprintf(stderr, "sight-envelope: cannot load the module: %s\n", lua_tostring(L, -1));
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
           "error_mrad,miss_m,flight_time_s\n";
    for (const Case& c : cases) {
        csv << fixed(c.range, 3) << ',' << fixed(c.speed, 3) << ',' << fixed(c.aspect, 3) << ','
            << fixed(c.module.azimuth, 6) << ',' << fixed(c.module.elevation, 6) << ','
            << fixed(c.truth.azimuth, 6) << ',' << fixed(c.truth.elevation, 6) << ',' << fixed(c.errorMrad, 4) << ',' << fixed(c.shot.distance, 4) << ','
            << fixed(c.shot.time, 4) << '\n';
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

// Miss against range, one line per speed and aspect, log scale.
void drawFigure(const Options& o, const std::vector<Case>& cases)
{
    const std::string data = o.out + "/envelope-series.dat";
    std::ofstream series(data);
    std::size_t blocks = 0;
    for (double speed : o.speeds)
        for (double aspect : o.aspects) {
            series << (blocks++ ? "\n\n" : "") << "\"" << fixed(speed, 0) << " m/s, aspect " << fixed(aspect, 0)
                   << "°\"\n";
            for (const Case& c : cases)
                if (c.speed == speed && c.aspect == aspect)
                    series << c.range << ' ' << std::max(c.shot.distance, 1e-4) << '\n';
        }
    series.close();
    FILE* gnuplot = popen("gnuplot", "w");
    if (gnuplot == nullptr)
        fail("cannot run gnuplot (scripts/setup tools installs it)");
    std::fprintf(gnuplot,
                 "set terminal pngcairo size 1000,650 font ',11'\n"
                 "set output %s\n"
                 "set title %s\n"
                 "set xlabel 'range (m)'\nset ylabel 'miss at closest approach (m)'\n"
                 "set logscale y\nset grid\nset key outside right top\n"
                 "set arrow from graph 0, first 1 to graph 1, first 1 nohead dashtype 2\n"
                 "plot for [i=0:%zu] %s index i using 1:2 with linespoints title columnheader(1)\n",
                 gnuplotQuoted(o.out + "/envelope.png").c_str(),
                 gnuplotQuoted("calcAzAndEl against the reference projectile: k = " + fixed(o.drag, 6) +
                               " 1/m, v0 = " + fixed(o.muzzleSpeed, 0) + " m/s, height " + fixed(o.height, 0) + " m")
                     .c_str(),
                 blocks - 1, gnuplotQuoted(data).c_str());
    if (pclose(gnuplot) != 0)
        fail("gnuplot failed to draw " + o.out + "/envelope.png");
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
    lua_State* L = openModule(o.module);

    std::vector<Case> cases;
    for (double range : o.ranges)
        for (double speed : o.speeds)
            for (double aspect : o.aspects) {
                const double a = aspect * pi / 180;
                const Target target{{range, o.height, 0}, {speed * std::cos(a), 0, speed * std::sin(a)}};
                Case c{range, speed, aspect, moduleAim(L, target, gun), {}, {NAN, NAN}, NAN};
                c.shot = fire(gun, c.module, target);
                if (const auto truth = trueFiringSolution(gun, target, c.module)) {
                    c.truth = truth->aim;
                    c.errorMrad = angleBetween(c.module, c.truth) * 1000;
                }
                cases.push_back(c);
            }
    lua_close(L);

    std::printf("%8s %6s %6s %10s %10s %10s %10s %10s %10s %8s\n", "range_m", "speed", "aspect", "azimuth",
                "elevation", "true_az", "true_el", "error_mrad", "miss_m", "time_s");
    for (const Case& c : cases) {
        std::printf("%8.0f %6.0f %6.0f %10.4f %10.4f %10s %10s %10s %10.3f %8.3f\n", c.range, c.speed, c.aspect,
                    c.module.azimuth, c.module.elevation, fixed(c.truth.azimuth, 4).c_str(),
                    fixed(c.truth.elevation, 4).c_str(), fixed(c.errorMrad, 3).c_str(),
                    c.shot.distance, c.shot.time);
    }
    writeCsv(o.out + "/envelope.csv", cases);
    drawFigure(o, cases);

    double trustedUpTo = NAN;
    for (double range : o.ranges) {
        bool allHit = true;
        for (const Case& c : cases)
            if (c.range == range && !(c.shot.distance < trustedMiss))
                allHit = false;
        if (!allHit)
            break;
        trustedUpTo = range;
    }
    if (std::isnan(trustedUpTo))
        std::printf("miss below 1 m for every speed and aspect: at no range asked (from %.0f m)\n", o.ranges.front());
    else
        std::printf("miss below 1 m for every speed and aspect up to %.0f m\n", trustedUpTo);
    return 0;
}
