#include "round_options.h"

#include <cmath>
#include <string>

namespace {

// Option `name` as a number that `holds` accepts (`what` it must be, as
// the message says), `fallback` where it is not given, or required where
// that is NaN.
template <typename Holds>
double option(const char* command, const CommandLine& line, const char* name, Holds holds, const char* what,
              double fallback)
{
    if (!line.options.count(name)) {
        if (std::isnan(fallback))
            usageError(command, std::string("--") + name + " is missing (with a round's --drag)");
        return fallback;
    }
    const double x = numberOption(command, name, line.options.at(name));
    if (!holds(x))
        usageError(command, std::string("--") + name + " " + line.options.at(name) + " is not " + what);
    return x;
}

} // namespace

NamedRound roundOptions(const char* command, const CommandLine& line)
{
    const auto positive = [](double x) { return x > 0; };
    const auto within = [](double lowest, double highest) {
        return [=](double x) { return x >= lowest && x <= highest; };
    };
    return {option(command, line, "mass", positive, "a mass above 0", NAN),
            option(command, line, "calibre", positive, "a calibre above 0", NAN),
            option(command, line, "form-factor", positive, "a form factor above 0", 1.0),
            {},
            option(command, line, "altitude", within(-1000, 30000), "within -1000 to 30000 m", 0),
            option(command, line, "temperature-offset", within(-60, 60), "within -60 to 60 K", 0)};
}
