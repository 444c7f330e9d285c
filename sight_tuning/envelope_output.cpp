// sight-envelope's grid and what it writes: the CSV, the figure (through
// gnuplot), the table and the verdicts.
#include "command_line.h"
#include "envelope.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

constexpr double pi = 3.14159265358979323846;

// NaN gets a branch of its own because printf may write it with a sign. With 6 decimals, a sign
// and 55 digits before the point still fill only the 63 characters that text can hold; snprintf
// cuts anything longer.
std::string fixed(double value, int decimals)
{
    if (std::isnan(value))
        return "nan";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // A value that rounds to zero is printed 0, not -0.
    const std::string printed = text;
    // The search looks for a character other than '-', '0' and '.': -0.0004 to 3 decimals prints
    // as "-0.000" and comes back as "0.000", while "-0.010" holds a 1 and keeps its sign.
    if (printed[0] == '-' && printed.find_first_not_of("-0.") == std::string::npos)
        return printed.substr(1);
    return printed;
}

// The gun as the figure's title names it: its k, or its round.
std::string gunText(const EnvelopeOptions& o)
{
    if (!o.round)
        return "k = " + fixed(o.drag, 6) + " 1/m";
    const NamedRound& r = *o.round;
    // Mass and calibre are held in kg and m, so both are scaled by 1000 for the title: 0.0097
    // becomes "9.7 g". A NaN solveK means solve has no k of its own to name, and the last clause
    // is dropped.
    return o.dragTable + " round " + fixed(r.mass * 1000, 1) + " g, " + fixed(r.calibre * 1000, 1) +
           " mm, form factor " + fixed(r.formFactor, 3) + ", from " + fixed(r.altitude, 0) + " m (" +
           fixed(r.temperatureOffset, 0) + " K), calcAzAndEl at k = " + fixed(o.drag, 6) + " 1/m" +
           (std::isnan(o.solveK) ? "" : ", solve at k = " + fixed(o.solveK, 6) + " 1/m");
}


// A path as the shell reads it, in single quotes.
std::string shellQuoted(const std::string& text)
{
    // Nothing can be escaped inside the shell's single quotes, so a quote in the text closes the
    // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The last few lines of a file, joined by "; ", without the empty ones.
std::string lastLines(const std::string& path)
{
    // A file that cannot be opened yields no lines and so an empty result, which drawFigure
    // reports as gnuplot having said nothing.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            lines.push_back(line.substr(line.find_first_not_of(" \t")));
    std::string joined;
    // The size is compared before subtracting because it is unsigned: 5 lines start at index 2,
    // while 2 lines start at 0 instead of wrapping round to a huge index.
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
        joined += (joined.empty() ? "" : "; ") + lines[i];
    return joined;
}

// A string as gnuplot reads it, in single quotes.
std::string gnuplotQuoted(const std::string& text)
{
    // Unlike the shell, gnuplot takes a doubled quote inside single quotes as one quote, so it's
    // becomes 'it''s'. The two quoting functions are not interchangeable.
    std::string quoted = "'";
    for (char ch : text)
        quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    return quoted + "'";
}

// The named aspects are matched exactly. Any other value is printed as a rounded angle, so 45
// gives "at 45°" and 89.6 gives "at 90°", not "crossing".
std::string aspectName(double aspect)
{
    if (aspect == 0)
        return "receding";
    if (aspect == 90)
        return "crossing";
    if (aspect == 180)
        return "approaching";
    return "at " + fixed(aspect, 0) + "°";
}

std::string seriesName(double speed, double aspect)
{
    // At speed 0 the aspect has no meaning and is left out, which fits drawFigure making one
    // series for the standing target.
    return speed == 0 ? std::string("standing") : fixed(speed, 0) + " m/s " + aspectName(aspect);
}

// The CSV's columns, in order: each its name, its value in a case and its
// decimals; the header and every row come from this one table.
struct Column {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; a
    // lambda with a capture would not convert to it.
    double (*value)(const EnvelopeCase&);
    int decimals;
};

// The order here is the file's column order, so moving an entry changes the CSV for whoever reads
// it by position. Angles carry 6 decimals and values that do not exist are written as "nan" by
// fixed.
const Column columns[] = {
    {"range_m", [](const EnvelopeCase& c) { return c.range; }, 3},
    {"target_speed_mps", [](const EnvelopeCase& c) { return c.speed; }, 3},
    {"aspect_deg", [](const EnvelopeCase& c) { return c.aspect; }, 3},
    {"azimuth_deg", [](const EnvelopeCase& c) { return c.quessar.azimuth; }, 6},
    {"elevation_deg", [](const EnvelopeCase& c) { return c.quessar.elevation; }, 6},
    {"true_azimuth_deg", [](const EnvelopeCase& c) { return c.truth.azimuth; }, 6},
    {"true_elevation_deg", [](const EnvelopeCase& c) { return c.truth.elevation; }, 6},
    {"error_mrad", [](const EnvelopeCase& c) { return c.errorMrad; }, 4},
    {"miss_m", [](const EnvelopeCase& c) { return c.shot.distance; }, 4},
    {"flight_time_s", [](const EnvelopeCase& c) { return c.shot.time; }, 4},
    {"solve_azimuth_deg", [](const EnvelopeCase& c) { return c.solved.azimuth; }, 6},
    {"solve_elevation_deg", [](const EnvelopeCase& c) { return c.solved.elevation; }, 6},
    {"solve_miss_m", [](const EnvelopeCase& c) { return c.solvedShot.distance; }, 6},
    {"solve_flight_time_s", [](const EnvelopeCase& c) { return c.solvedTime; }, 6},
    {"miss_up_m", [](const EnvelopeCase& c) { return c.missUp; }, 4},
    {"miss_ahead_m", [](const EnvelopeCase& c) { return c.missAhead; }, 4},
    {"straight_solve_miss_m", [](const EnvelopeCase& c) { return c.straightSolvedShot.distance; }, 6},
    {"straight_solve_flight_time_s", [](const EnvelopeCase& c) { return c.straightSolvedTime; }, 6},
};

// Writes to path, normally a temporary name, but names finalName in the error, since that is the
// file the user asked for.
bool writeCsv(const std::string& path, const std::string& finalName, const std::vector<EnvelopeCase>& cases,
              std::string& error)
{
    std::ofstream csv(path);
    // The separator test compares addresses, which works only because the loop takes each column
    // by reference; a copy would never sit at the start of the table, and the line would begin
    // with a comma.
    for (const Column& column : columns)
        csv << (&column == columns ? "" : ",") << column.name;
    csv << '\n';
    for (const EnvelopeCase& c : cases) {
        for (const Column& column : columns)
            csv << (&column == columns ? "" : ",") << fixed(column.value(c), column.decimals);
        csv << '\n';
    }
    // The stream buffers its output, so a full disk may show only when the rest is flushed.
    // Closing first lets the test below see that failure too.
    csv.close();
    if (!csv)
        error = "cannot write " + finalName + ": " + std::strerror(errno);
    return !csv.fail();
}

// Four panels against range: each module's miss (log scale, the tolerance
// dashed and in the legend, out of reach marked), and calcAzAndEl's miss
// as angles, up and ahead (signed, mrad). A series per speed and aspect,
// told apart by colour (speed) and point (aspect); the standing target once.
bool drawFigure(const EnvelopeOptions& o, const std::vector<EnvelopeCase>& cases, const std::string& png,
                std::string& error)
{
    // The data file takes its name from the PNG's path, so it lies in the same directory. From
    // here on each way out removes it and then calls forgetTemporary, to match holdTemporary.
    const std::string data = png + ".dat";
    holdTemporary(data);
    {
        // The inner block closes the stream, and so flushes it, before gnuplot opens the file. The
        // fields are gnuplot's $1 to $9: range, speed, aspect, calcAzAndEl's miss, solve's miss,
        // miss up and miss ahead in mrad, the flag for no true solution, and the miss without the
        // acceleration. A miss is raised to at least 1e-6 because a log axis cannot show 0, and -1
        // marks a case out of reach. A miss up of 0.5 m at 1000 m is written as 0.5 mrad.
        std::ofstream table(data);
        for (const EnvelopeCase& c : cases)
            table << c.range << ' ' << c.speed << ' ' << c.aspect << ' ' << std::max(c.shot.distance, 1e-6) << ' '
                  << (std::isnan(c.solvedTime) ? -1.0 : std::max(c.solvedShot.distance, 1e-6)) << ' '
                  << 1000 * c.missUp / c.range << ' ' << 1000 * c.missAhead / c.range << ' '
                  << (std::isnan(c.truth.azimuth) ? 1 : 0) << ' '
                  << (std::isnan(c.straightSolvedTime) ? -1.0 : std::max(c.straightSolvedShot.distance, 1e-6)) << '\n';
        if (!table) {
            error = std::string("cannot write the figure's data beside envelope.png: ") + std::strerror(errno);
            std::remove(data.c_str());
            forgetTemporary(data);
            return false;
        }
    }
    const char* colours[] = {"#1b9e77", "#d95f02", "#7570b3", "#e7298a", "#66a61e", "#e6ab02", "#a6761d", "#1f78b4",
                             "#b2182b", "#4d4d4d"};
    std::vector<std::string> series; // gnuplot `using` filters and styles, one per series
    std::vector<std::string> titles;
    for (std::size_t s = 0; s < o.speeds.size(); ++s)
        for (std::size_t a = 0; a < o.aspects.size(); ++a) {
            // The standing target is drawn for the first aspect only; more would repeat the same
            // series in the legend.
            if (o.speeds[s] == 0 && a > 0)
                continue;
            // Receding, crossing and approaching targets have a point type each; any other aspect
            // gets type 11.
            const int point = o.aspects[a] == 0 ? 5 : o.aspects[a] == 90 ? 7 : o.aspects[a] == 180 ? 9 : 11;
            std::ostringstream filter;
            // The filter compares numbers for equality in gnuplot. That holds because speed and
            // aspect go through a stream with the default precision both here and in the data
            // file, and so are rounded alike. Changing the precision in one place alone could
            // leave a series empty.
            filter << "($2==" << o.speeds[s] << "&&$3==" << (o.speeds[s] == 0 ? o.aspects[0] : o.aspects[a]) << ")";
            // Filter and style share one string, split again at the first '|', so the filter must
            // not contain that character. Speeds past the tenth reuse the colours from the start.
            series.push_back(filter.str() + "|lc rgb '" + colours[s % 10] + "' pt " + std::to_string(point));
            titles.push_back(seriesName(o.speeds[s], o.aspects[a]));
        }
    // Builds one plot command with an entry per series. The text ends in ", ", so the caller must
    // append at least one more entry, as each panel does with its tolerance or zero line.
    auto plot = [&](const std::string& column, bool key) {
        std::string command = "plot ";
        for (std::size_t i = 0; i < series.size(); ++i) {
            const std::string filter = series[i].substr(0, series[i].find('|'));
            const std::string style = series[i].substr(series[i].find('|') + 1);
            // Where the filter does not hold, the value is 1/0, which gnuplot treats as undefined
            // and skips. That is how one data file serves every series.
            command += gnuplotQuoted(data) + " using 1:(" + filter + "?" + column + ":1/0) with points " + style +
                       (key ? " title " + gnuplotQuoted(titles[i]) : " notitle") + ", ";
        }
        return command;
    };
    // gnuplot's own messages are kept, for the reason where it fails.
    const std::string messages = png + ".err";
    holdTemporary(messages);
    // Deletes the messages as well, so it may run only after lastLines has read them.
    const auto cleanUp = [&] {
        std::remove(data.c_str());
        forgetTemporary(data);
        std::remove(messages.c_str());
        forgetTemporary(messages);
    };
    // popen hands the command to a shell, hence shellQuoted for the path. The script itself goes
    // through the pipe and needs only gnuplot's quoting.
    FILE* gnuplot = popen(("gnuplot 2>" + shellQuoted(messages)).c_str(), "w");
    if (gnuplot == nullptr) {
        error = std::string("cannot run gnuplot: ") + std::strerror(errno);
        cleanUp();
        return false;
    }
    char toleranceText[32];
    // The same text serves as the legend's number and as the constant function gnuplot draws for
    // the dashed line, so it must stay a number gnuplot can read.
    std::snprintf(toleranceText, sizeof toleranceText, "%g", o.tolerance);
    const std::string tolerance = toleranceText;
    std::ostringstream script;
    // Settings persist from panel to panel, so the order matters: the log scale is set for the two
    // miss panels and must be unset before the signed angles, which a log axis cannot show. Only
    // the first panel lists the series in its legend. In the second, -1 cannot appear on the log
    // axis, so cases out of reach are drawn by an entry of their own at 1e-6.
    script << "set terminal pngcairo size 1500,1100 font ',11'\n"
           << "set output " << gnuplotQuoted(png) << "\n"
           << "set multiplot layout 2,2 title "
           << gnuplotQuoted("against the reference projectile: " + gunText(o) + ", v0 = " +
                            fixed(o.muzzleSpeed, 0) + " m/s, height " + fixed(o.height, 0) + " m" +
                            (o.turn > 0 ? ", moving targets in a level " + fixed(o.turn, 1) + " g turn" : ""))
           << "\nset xlabel 'range (m)'\nset grid\nset key outside right top font ',9'\n"
           << "set logscale y\nset format y '%g'\nset ylabel 'miss at closest approach (m)'\n"
           << "set title 'calcAzAndEl'\n"
           << plot("$4", true) << tolerance << " with lines dt 2 lc black title 'tolerance " << tolerance << " m', "
           << gnuplotQuoted(data) << " using 1:($8==1?$4:1/0) with points pt 6 ps 2 lc black title 'no true solution'\n"
           << "set title 'FiringSolution.solve'\n"
           << plot("$5", false) << tolerance << " with lines dt 2 lc black title 'tolerance " << tolerance << " m', "
           << gnuplotQuoted(data) << " using 1:($5<0?1e-6:1/0) with points pt 2 ps 2 lc black "
           << "title 'out of reach (drawn at 1e-6)'"
           << (o.turn > 0 ? ", " + gnuplotQuoted(data) +
                                " using 1:($9>0?$9:1/0) with points pt 1 ps 0.6 lc rgb '#888888' "
                                "title 'without the acceleration'"
                          : std::string())
           << "\n"
           << "unset logscale y\nset format y '%g'\n"
           << "set title 'calcAzAndEl: miss up (+ high, - low), mrad'\nset ylabel 'mrad'\n"
           << plot("$6", false) << "0 with lines lc black notitle\n"
           << "set title 'calcAzAndEl: miss across the line of sight (+ ahead of the target, - behind), mrad'\n"
           << plot("$7", false) << "0 with lines lc black notitle\n"
           << "unset multiplot\n";
    std::fputs(script.str().c_str(), gnuplot);
    // pclose closes the pipe and waits for gnuplot to exit. Only then are the picture and the
    // messages complete, so the status, the messages and the clean-up have to follow in this
    // order.
    const int drawn = pclose(gnuplot);
    const std::string said = lastLines(messages);
    cleanUp();
    // The shell's status for a command it cannot find or run.
    if (WIFEXITED(drawn) && (WEXITSTATUS(drawn) == 127 || WEXITSTATUS(drawn) == 126))
        error = "cannot run gnuplot: not found (scripts/setup tools installs it)";
    else if (drawn != 0)
        error = "gnuplot failed to draw the figure" + (said.empty() ? std::string(" and said nothing") : ": " + said);
    return drawn == 0;
}

// The range up to which `miss` stays below the tolerance for every speed
// and aspect, NaN when it does not at the first.
template <typename Miss>
double trustedUpTo(const EnvelopeOptions& o, const std::vector<EnvelopeCase>& cases, Miss miss)
{
    // Goes through the ranges in the order given and stops at the first that fails, so a later
    // good range does not count: with misses of 0.2, 0.4, 3 and 0.1 m at 100, 200, 300 and 400 m
    // and a tolerance of 1 m, the result is 200. The negated comparison makes a NaN miss fail.
    // Ranges are compared exactly, so each case must carry the very value from o.ranges.
    double upTo = NAN;
    for (double range : o.ranges) {
        for (const EnvelopeCase& c : cases)
            if (c.range == range && !(miss(c) < o.tolerance))
                return upTo;
        upTo = range;
    }
    return upTo;
}

void printVerdict(const char* function, double upTo, const EnvelopeOptions& o)
{
    char tolerance[32];
    std::snprintf(tolerance, sizeof tolerance, "%g", o.tolerance);
    const std::string below = std::string("miss below ") + tolerance + " m";
    // NaN is trustedUpTo's answer when the first range already fails. The message then reads
    // o.ranges.front(), so the grid must hold at least one range.
    if (std::isnan(upTo))
        std::printf("%s: %s for every speed and aspect: at no range asked (from %g m)\n", function, below.c_str(),
                    o.ranges.front());
    else
        std::printf("%s: %s for every speed and aspect up to %g m\n", function, below.c_str(), upTo);
}

} // namespace

// Tries both outputs by opening their temporary names, not the final ones, so envelope files from
// an earlier run are not truncated by the test.
void checkEnvelopeFilesWritable(const EnvelopeOptions& o)
{
    for (const char* name : {"envelope.csv", "envelope.png"}) {
        const PendingFile f = pendingFile(o.out + "/" + name);
        FILE* file = std::fopen(f.temporary.c_str(), "w");
        // errno is saved at once, because fclose and discardFiles may change it before the message
        // is made.
        const int reason = errno;
        if (file != nullptr)
            std::fclose(file);
        discardFiles({f});
        if (file == nullptr)
            runtimeFailure(envelopeCommand, "cannot write " + f.path + ": " + std::strerror(reason));
    }
}

void writeEnvelopeFiles(const EnvelopeOptions& o, const std::vector<EnvelopeCase>& cases)
{
    // The order is fixed: the CSV is index 0 and the figure index 1 below. Both are completed
    // under temporary names before either is committed, so a figure that fails does not leave a
    // new CSV beside an old picture.
    const std::vector<PendingFile> files{pendingFile(o.out + "/envelope.csv"), pendingFile(o.out + "/envelope.png")};
    std::string error;
    if (!writeCsv(files[0].temporary, files[0].path, cases, error) || !drawFigure(o, cases, files[1].temporary, error)) {
        discardFiles(files);
        // Relies on runtimeFailure not returning; otherwise control would go on to commit files
        // that were just discarded.
        runtimeFailure(envelopeCommand, error);
    }
    if (!commitFiles(files, error))
        runtimeFailure(envelopeCommand, error);
}

void printEnvelope(const EnvelopeOptions& o, const std::vector<EnvelopeCase>& cases)
{
    // The widths repeat those of the row format below and must change together with them. Values
    // that may be NaN go through fixed and are printed as strings, so they read "nan" as in the
    // CSV.
    std::printf("%8s %6s %6s %10s %10s %10s %10s %10s %10s %8s %12s %12s\n", "range_m", "speed", "aspect",
                "azimuth", "elevation", "true_az", "true_el", "error_mrad", "miss_m", "time_s", "solve_miss_m",
                "solve_time_s");
    for (const EnvelopeCase& c : cases)
        std::printf("%8g %6g %6g %10.4f %10.4f %10s %10s %10s %10.3f %8.3f %12s %12s\n", c.range, c.speed,
                    c.aspect, c.quessar.azimuth, c.quessar.elevation, fixed(c.truth.azimuth, 4).c_str(),
                    fixed(c.truth.elevation, 4).c_str(), fixed(c.errorMrad, 3).c_str(), c.shot.distance, c.shot.time,
                    fixed(c.solvedShot.distance, 5).c_str(), fixed(c.solvedTime, 3).c_str());
    // A NaN solvedTime is the mark for a case that solve calls out of reach, here as in the
    // figure.
    const auto unreached =
        std::count_if(cases.begin(), cases.end(), [](const EnvelopeCase& c) { return std::isnan(c.solvedTime); });
    std::printf("FiringSolution.solve: %zu of %zu cases out of reach\n", static_cast<std::size_t>(unreached),
                cases.size());
    // calcAzAndEl gets no allowance for targets without a true solution: its miss is judged as it
    // stands in every case.
    printVerdict("calcAzAndEl", trustedUpTo(o, cases, [](const EnvelopeCase& c) { return c.shot.distance; }), o);
    // solve's "out of reach" is right where the reference finds no true
    // solution either.
    const auto solvedMiss = [](const EnvelopeCase& c) {
        // The 0.0 passes any tolerance above 0. Where solve gives up but the reference has a
        // solution, solvedShot.distance is judged instead, and a NaN there ends the range.
        return std::isnan(c.solvedTime) && std::isnan(c.truth.azimuth) ? 0.0 : c.solvedShot.distance;
    };
    printVerdict("FiringSolution.solve", trustedUpTo(o, cases, solvedMiss), o);
    if (o.turn > 0)
        printVerdict("FiringSolution.solve without the acceleration",
                     trustedUpTo(o, cases, [](const EnvelopeCase& c) {
                         // The same allowance as for solvedMiss, applied to the solution that
                         // leaves the target's acceleration out; it is printed only for turning
                         // targets.
                         return std::isnan(c.straightSolvedTime) && std::isnan(c.truth.azimuth)
                                    ? 0.0
                                    : c.straightSolvedShot.distance;
                     }),
                     o);
}
