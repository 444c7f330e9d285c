// fit_drag: the drag coefficient k of a gun's firing table (range_m,time_s)
// for its muzzle speed. Prints each row's residual and last `k = ... 1/m`;
// a bad table or bad arguments give one line on stderr and exit status 2.
#include "drag_fit.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "fit-drag: %s\n", message.c_str());
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::string(argv[1]) != "--muzzle-speed")
        fail("usage: fit-drag --muzzle-speed V TABLE.csv");
    char* end = nullptr;
    errno = 0;
    const double v0 = std::strtod(argv[2], &end);
    if (*argv[2] == '\0' || *end != '\0' || errno != 0 || !(v0 > 0) || !std::isfinite(v0))
        fail(std::string("--muzzle-speed '") + argv[2] + "' is not a speed above 0");
    std::ifstream in(argv[3]);
    if (!in)
        fail(std::string("cannot read ") + argv[3]);
    const FiringTable table = readFiringTable(in);
    if (!table.error.empty())
        fail(std::string(argv[3]) + ": " + table.error);

    const DragFit fit = fitDrag(table.rows, v0);
    std::printf("%10s %12s %12s %14s\n", "range_m", "time_s", "fitted_s", "residual_s");
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        std::printf("%10.3f %12.6f %12.6f %14.6e\n", table.rows[i].range, table.rows[i].time,
                    table.rows[i].time - fit.residuals[i], fit.residuals[i]);
    std::printf("k = %.9g 1/m\n", fit.dragCoefficient);
    return 0;
}
