/*
 * Turns the command line into a checked EnvelopeOptions, or ends the process with a usage error at
 * the first fault found. One loop stores the values; it meets them in the map's alphabetical
 * order, not the order typed, so whatever depends on several options waits until after it. The
 * round is then built from its own options, the constant k is derived from the round and the
 * muzzle speed, and the limits are checked. The size of the grid comes last, once the lists it
 * multiplies are known to be valid.
 */
#include "command_line.h"
#include "decimal_number.h"
#include "envelope.h"
#include "firing_table.h"
#include "round_options.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace {

// The defaults and limits quoted here are repeated from EnvelopeOptions and from the checks in
// parseEnvelopeOptions, so a change to one needs the other.
const char usage[] =
    "usage: sight-envelope --drag K --muzzle-speed V [--ranges FROM:TO:STEP] [--speeds S,S,...]\n"
    "                      [--aspects A,A,...] [--height H] [--turn G] [--tolerance M] [--jobs N]\n"
    "                      [--out DIR]\n"
    "       sight-envelope --drag G1|G7|FILE.csv --mass M --calibre D [--form-factor I]\n"
    "                      [--altitude H] [--temperature-offset T] --muzzle-speed V [...]\n"
    "Where calcAzAndEl and FiringSolution.solve hold for a gun with drag k (1/m, above 0)\n"
    "and muzzle speed V (m/s, at most 5000); or for a round of mass M (kg) and calibre D (m)\n"
    "on a drag table (G1, G7, or FILE.csv with the header mach,cd) times its form factor I\n"
    "(default 1), flying through the standard atmosphere from altitude H (m, -1000 to 30000,\n"
    "default 0) on a day T K off the standard (-60 to 60, default 0): solve and the reference\n"
    "fly the round, calcAzAndEl is given the k of the muzzle's air and speed;\n"
    "with --solve-k K (1/m, 0 or more) solve is given the constant k K instead.\n"
    "Targets at each range (m) and height H (m, default 0),\n"
    "moving at each speed S (m/s, 0 to 1000) at each aspect A (degrees from the line of\n"
    "sight, 0 receding, 90 crossing, 180 approaching); defaults 200:2000:200, 0,50,100,150\n"
    "and 0,90,180. The ranges are FROM, FROM + STEP, ... up to TO, and TO itself last\n"
    "where the steps do not land on it; a speed or aspect listed twice is refused.\n"
    "--turn G: the moving targets in a level turn of G g (0 to 20, default 0),\n"
    "and solve judged with their acceleration and without it (a straight lead).\n"
    "Writes DIR/envelope.csv and DIR/envelope.png (default DIR: .) and prints\n"
    "a table and, for each module, up to which range the miss stays below the tolerance\n"
    "(default 1 m). --jobs: threads (default one per core). At most 100000 cases.\n"
    "Numbers are decimal (850, 0.5, 8.5e2), each option given once.\n"
    "(scripts/sight-envelope passes --quessar MELQUIST and --firing-solution FIRING_SOLUTION.)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "Exit status: 0 done, 1 a file or the output could not be written or gnuplot failed,\n"
    "2 bad arguments.\n";

std::vector<double> list(const std::string& name, const std::string& text, char separator)
{
    // An empty item, as in `0,,50`, reaches numberOption and is refused there as not a number.
    // Empty text yields no item at all, hence the separate check after the loop.
    std::vector<double> values;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, separator))
        values.push_back(numberOption(envelopeCommand, name, item));
    if (values.empty())
        usageError(envelopeCommand, "--" + name + " is empty");
    return values;
}

// A list's values, each once: a value listed twice would give the same
// cases twice.
void once(const std::string& name, const std::vector<double>& values)
{
    // Values are compared as numbers, not as text, so `50,5e1` is refused as well.
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (values[j] == values[i]) {
                std::ostringstream message;
                message << "--" << name << " lists " << values[i] << " more than once";
                usageError(envelopeCommand, message.str());
            }
}

// Every value within [lo, hi], or a usage error naming the first outside.
void within(const std::string& name, const std::vector<double>& values, double lo, double hi)
{
    // Written as a negation so that NaN would be refused too.
    for (double v : values)
        if (!(v >= lo && v <= hi)) {
            std::ostringstream message;
            message << "--" << name << " " << v << " is outside " << lo << " to " << hi;
            usageError(envelopeCommand, message.str());
        }
}

std::vector<double> rangeGrid(const std::string& text)
{
    const std::vector<double> bounds = list("ranges", text, ':');
    if (bounds.size() != 3 || !(bounds[2] > 0) || !(bounds[0] > 0) || bounds[1] < bounds[0])
        usageError(envelopeCommand, "--ranges wants FROM:TO:STEP with 0 < FROM <= TO and STEP > 0");
    const double from = bounds[0], to = bounds[1], step = bounds[2];
    // The factor lifts a quotient that rounding left just under a whole number, such as 0.3 / 0.1,
    // so the last step is not lost. 200:2000:200 gives 9 + 1 = 10 ranges; 200:1000:300 gives 200,
    // 500 and 800, and then 1000 is added below.
    const double count = std::floor((to - from) / step * (1 + 1e-12)) + 1;
    // Compared as a double, before the cast to long, which could not hold the count of a tiny
    // step.
    if (count > static_cast<double>(maxEnvelopeCases))
        usageError(envelopeCommand, "--ranges " + text + " is more ranges than one run takes");
    std::vector<double> ranges;
    // Each range is computed from its index instead of by repeated addition, so rounding errors do
    // not build up along the grid.
    for (long i = 0; i < static_cast<long>(count); ++i)
        ranges.push_back(from + static_cast<double>(i) * step);
    // TO is asked for: where the steps fall short of it, it comes last.
    if (ranges.back() < to * (1 - 1e-12))
        ranges.push_back(to);
    return ranges;
}

// The round --drag G1|G7|FILE.csv and its options describe.
NamedRound roundOf(const CommandLine& line, const std::string& drag)
{
    NamedRound round = roundOptions(envelopeCommand, line);
    // An empty table means the name is not a standard one and is to be opened as a file. A file
    // that is itself called G1 therefore needs a path such as ./G1.
    round.drag = standardDragFunction(drag);
    if (!round.drag.empty())
        return round;
    std::ifstream in(drag);
    if (!in)
        usageError(envelopeCommand, "--drag " + drag + " is neither a number, G1, G7 nor a readable file: " +
                                        std::strerror(errno));
    const std::string error = readMachTable(in, round.drag);
    if (!error.empty())
        usageError(envelopeCommand, "--drag " + drag + ": " + error);
    return round;
}

} // namespace

EnvelopeOptions parseEnvelopeOptions(int argc, char** argv)
{
    // A new option needs its name here and code that reads it: the loop below ignores names it
    // does not match. Those of the round are read through roundOf, and solve-k after the loop.
    const CommandLine line = parseCommandLine(
        argc, argv, envelopeCommand,
        {"quessar", "firing-solution", "drag", "muzzle-speed", "ranges", "speeds", "aspects", "height", "turn",
         "tolerance", "jobs", "out", "mass", "calibre", "form-factor", "altitude", "temperature-offset", "solve-k"},
        usage);
    if (!line.operands.empty())
        usageError(envelopeCommand, "unexpected argument '" + line.operands[0] + "'");
    EnvelopeOptions o;
    o.ranges = rangeGrid("200:2000:200");
    for (const auto& [name, value] : line.options) {
        if (name == "quessar")
            o.quessar = value;
        else if (name == "firing-solution")
            o.firingSolution = value;
        else if (name == "drag") {
            // A number, or a table's name or file; a number written other
            // than in decimal is refused as a number.
            double k = NAN;
            // Here `0.0005` becomes the constant k, `0x10` goes to numberOption to be refused with
            // its reason, and `G7` or `1.csv` becomes the table. An empty value leaves dragTable
            // empty, which later reads as no --drag at all.
            if (readDecimal(value, k) == NumberReading::notNumber)
                o.dragTable = value;
            else
                o.drag = numberOption(envelopeCommand, name, value);
        }
        else if (name == "muzzle-speed")
            o.muzzleSpeed = numberOption(envelopeCommand, name, value);
        else if (name == "ranges")
            o.ranges = rangeGrid(value);
        else if (name == "speeds")
            o.speeds = list(name, value, ',');
        else if (name == "aspects")
            o.aspects = list(name, value, ',');
        else if (name == "height")
            o.height = numberOption(envelopeCommand, name, value);
        else if (name == "turn")
            o.turn = numberOption(envelopeCommand, name, value);
        else if (name == "tolerance")
            o.tolerance = numberOption(envelopeCommand, name, value);
        else if (name == "jobs") {
            const double jobs = numberOption(envelopeCommand, name, value);
            // Checked before the cast, which would cut 2.5 down to 2. 0 is refused although the
            // field uses it for one thread per core; leaving the option out is how to ask for
            // that.
            if (!(jobs >= 1 && jobs <= 1024 && jobs == std::floor(jobs)))
                usageError(envelopeCommand, "--jobs " + value + " is not a whole number from 1 to 1024");
            o.jobs = static_cast<unsigned>(jobs);
        } else if (name == "out")
            o.out = value;
    }
    if (o.quessar.empty())
        usageError(envelopeCommand, "--quessar (the path of Melquist.so, the library of Quessar) is missing");
    if (o.firingSolution.empty())
        usageError(envelopeCommand, "--firing-solution (the path of FiringSolution.so) is missing");
    if (!o.dragTable.empty()) {
        // Built only now because it needs the mass, calibre and other round options, which the
        // loop may meet after --drag.
        o.round = roundOf(line, o.dragTable);
        if (line.options.count("solve-k")) {
            o.solveK = numberOption(envelopeCommand, "solve-k", line.options.at("solve-k"));
            // Unlike --drag K, 0 is allowed here; NaN, the field's default, is what marks the
            // option as not given.
            if (!(o.solveK >= 0))
                usageError(envelopeCommand, "--solve-k K must be 0 or more");
        }
    } else
        for (const char* roundOnly : {"mass", "calibre", "form-factor", "altitude", "temperature-offset", "solve-k"})
            if (line.options.count(roundOnly))
                usageError(envelopeCommand, std::string("--") + roundOnly + " is for a round's --drag G1|G7|FILE.csv");
    if (std::isnan(o.drag) && !o.round)
        usageError(envelopeCommand, "--drag K is missing");
    if (std::isnan(o.muzzleSpeed))
        usageError(envelopeCommand, "--muzzle-speed V is missing");
    // For a round, drag was still NaN until here. calcAzAndEl takes a single constant, so it gets
    // the round's k at the muzzle speed, while the round itself stays in o.round for the
    // reference. The limits on the speed are applied just below, before the options are returned.
    if (o.round)
        o.drag = roundDragCoefficient(*o.round, 0, o.muzzleSpeed);
    else if (!(o.drag > 0))
        usageError(envelopeCommand, "--drag K must be above 0");
    // The reference's step follows rounds up to this speed within its
    // accuracy; no gun's is faster.
    if (!(o.muzzleSpeed > 0 && o.muzzleSpeed <= 5000))
        usageError(envelopeCommand, "--muzzle-speed V must be above 0 and at most 5000 m/s");
    if (o.out.empty())
        usageError(envelopeCommand, "--out DIR is empty");
    if (!(o.tolerance > 0))
        usageError(envelopeCommand, "--tolerance M must be above 0");
    within("speeds", o.speeds, 0, 1000);
    within("aspects", o.aspects, 0, 180);
    once("speeds", o.speeds);
    once("aspects", o.aspects);
    within("turn", {o.turn}, 0, 20);
    // Counted without building the grid. The defaults give 10 ranges times 1 case for the standing
    // target plus 3 speeds at 3 aspects, so 10 x 10 = 100 cases.
    const double cases = envelopeCaseCount(o);
    if (cases > static_cast<double>(maxEnvelopeCases)) {
        std::ostringstream message;
        // Fixed notation with no decimals prints a million cases as 1000000, where the stream's
        // default would show 1e+06.
        message << std::fixed << std::setprecision(0) << "the grid has " << cases << " cases, more than the "
                << maxEnvelopeCases << " one run takes";
        usageError(envelopeCommand, message.str());
    }
    return o;
}
