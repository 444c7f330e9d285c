// fit_drag: the drag coefficient k of a gun's firing table (range_m,time_s)
// for its muzzle speed, or, with --drag, a named round's form factor.
// Prints each row's residual, the fit's RMS and largest residual, and last
// `k = ... 1/m` (or `formFactor = ...`); warns on standard error when
// the residuals are larger than the table's rounding explains. A table that
// cannot be fitted, or bad arguments, exit with status 2; a file that
// cannot be read, or output that cannot be written, with status 1.
#include "command_line.h"
#include "drag_fit.h"
#include "round_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr char command[] = "fit-drag";
constexpr char usage[] =
    "usage: fit-drag --muzzle-speed V TABLE.csv\n"
    "       fit-drag --muzzle-speed V --drag G1|G7|FILE.csv --mass M --calibre D\n"
    "                [--altitude H] [--temperature-offset T] TABLE.csv\n"
    "Fits the drag coefficient k (1/m) of t(r) = (e^(k r) - 1) / (k v0) to a\n"
    "firing table with the header range_m,time_s (times in seconds, ranges in\n"
    "metres, one row per range) for the muzzle speed V (m/s). With --drag, fits\n"
    "instead the form factor i of a round of mass M (kg) and calibre D (m) on\n"
    "that drag table (G1, G7, or FILE.csv with the header mach,cd), its drag\n"
    "rho(H) i Cd(M) pi D^2 / (8 M) v^2 in the standard atmosphere at altitude H\n"
    "(m, default 0) and temperature offset T (K, default 0): the times along a\n"
    "level flight at H, gravity left out.\n"
    "Cells follow RFC 4180 (quoted cells may hold commas, quotes and line breaks);\n"
    "blank lines and lines starting with # are skipped. Numbers are decimal\n"
    "(850, 0.5, 8.5e2), each option given once.\n"
    "  --muzzle-speed V   the gun's muzzle speed, m/s, above 0\n"
    "  --drag G1|G7|FILE.csv  the round's drag table\n"
    "  --mass M           the round's mass, kg, above 0 (with --drag)\n"
    "  --calibre D        the round's calibre, m, above 0 (with --drag)\n"
    "  --altitude H       the firing table's altitude, m, -1000 to 30000 (default 0)\n"
    "  --temperature-offset T  the day's offset from the standard day, K, -60 to 60\n"
    "  -h, --help         this text\n"
    "  --version          the version\n"
    "Exit status: 0 fitted, 1 the file cannot be read or the output written,\n"
    "2 bad arguments or a table that cannot be fitted.\n";

// Residuals the table's rounding explains: half its step each, so the
// largest up to one step; times written with an exponent count as exact to
// a microsecond.
double roundingAllowance(const FiringTable& table)
{
    return table.timeResolution > 0 ? table.timeResolution : 1e-6;
}

} // namespace

// The round --drag and its options describe, its form factor to be fitted
// (fit-drag takes no --form-factor).
NamedRound roundOf(const CommandLine& line)
{
    NamedRound round = roundOptions(command, line);
    const std::string& path = line.options.at("drag");
    round.drag = standardDragFunction(path);
    if (!round.drag.empty())
        return round;
    std::ifstream in(path);
    if (!in)
        runtimeFailure(command, "cannot read " + path + ": " + std::strerror(errno));
    const std::string error = readMachTable(in, round.drag);
    if (in.bad())
        runtimeFailure(command, "cannot read " + path + ": " + std::strerror(errno));
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", command, path.c_str(), error.c_str());
        std::exit(2);
    }
    return round;
}

int main(int argc, char** argv)
{
    const CommandLine line = parseCommandLine(
        argc, argv, command, {"muzzle-speed", "drag", "mass", "calibre", "altitude", "temperature-offset"}, usage);
    const bool named = line.options.count("drag") > 0;
    if (!named)
        for (const char* roundOnly : {"mass", "calibre", "altitude", "temperature-offset"})
            if (line.options.count(roundOnly))
                usageError(command, std::string("--") + roundOnly + " is for a round's --drag");
    if (!line.options.count("muzzle-speed"))
        usageError(command, "--muzzle-speed V is missing");
    const double v0 = numberOption(command, "muzzle-speed", line.options.at("muzzle-speed"));
    if (!(v0 > 0))
        usageError(command, "--muzzle-speed " + line.options.at("muzzle-speed") + " is not a speed above 0");
    if (line.operands.size() != 1)
        usageError(command, line.operands.empty() ? "no TABLE.csv given" : "more than one table given");
    const std::string& path = line.operands[0];
    const NamedRound round = named ? roundOf(line) : NamedRound{};

    std::ifstream in(path);
    if (!in)
        runtimeFailure(command, "cannot read " + path + ": " + std::strerror(errno));
    const FiringTable table = readFiringTable(in);
    if (in.bad())
        runtimeFailure(command, "cannot read " + path + ": " + std::strerror(errno));
    if (!table.error.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", command, path.c_str(), table.error.c_str());
        return 2;
    }
    const DragFit fit = named ? fitFormFactor(table.rows, v0, round) : fitDrag(table.rows, v0);
    if (!fit.error.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", command, path.c_str(), fit.error.c_str());
        return 2;
    }

    std::printf("%10s %12s %12s %14s\n", "range_m", "time_s", "fitted_s", "residual_s");
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        std::printf("%10.3f %12.6f %12.6f %14.6e\n", table.rows[i].range, table.rows[i].time,
                    table.rows[i].time - fit.residuals[i], fit.residuals[i]);
    const double largest = std::fabs(fit.residuals[fit.largestResidual]);
    std::printf("rms residual = %.3g s, largest = %.3g s (row %zu)\n", fit.rmsResidual, largest,
                table.rows[fit.largestResidual].line);
    if (named)
        std::printf("formFactor = %.9g\n", fit.dragCoefficient);
    else
        std::printf("k = %.9g 1/m\n", fit.dragCoefficient);
    finishStandardOutput(command);
    // The table's rounding explains a residual of up to its step, and an
    // RMS of up to half of it.
    const double allowance = roundingAllowance(table);
    std::string passed;
    char text[160];
    if (largest > allowance) {
        std::snprintf(text, sizeof text, "the largest, %.3g s (row %zu), is over the rounding step %.3g s", largest,
                      table.rows[fit.largestResidual].line, allowance);
        passed = text;
    }
    if (fit.rmsResidual > allowance / 2) {
        std::snprintf(text, sizeof text, "the rms, %.3g s, is over half the rounding step, %.3g s", fit.rmsResidual,
                      allowance / 2);
        passed += (passed.empty() ? "" : "; ") + std::string(text);
    }
    if (!passed.empty())
        std::fprintf(stderr,
                     "%s: warning: residuals larger than the table's rounding (times to %.3g s) explains: %s; the "
                     "table may not follow %s at this muzzle speed\n",
                     command, allowance, passed.c_str(), named ? "this drag table" : "quadratic drag");
    return 0;
}
