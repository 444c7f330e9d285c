/*
 * Looks up a drag coefficient by linear interpolation in a table, which must be non-empty and
 * ascending in Mach number.
 */
#include "drag_function.h"

#include <algorithm>

namespace {

const DragFunction g1{
#include "G1.inc"
};
const DragFunction g7{
#include "G7.inc"
};

} // namespace

DragFunction standardDragFunction(const std::string& name)
{
    if (name == "G1")
        return g1;
    if (name == "G7")
        return g7;
    return {};
}

double dragCoefficientAt(const DragFunction& f, double mach)
{
    // These two returns leave only values strictly inside the table, so the search below finds a
    // row that has another before it.
    if (mach <= f.front().mach)
        return f.front().cd;
    if (mach >= f.back().mach)
        return f.back().cd;
    // The first row above `mach`, and the one before it.
    const auto above = std::upper_bound(f.begin(), f.end(), mach, [](double m, const DragRow& r) { return m < r.mach; });
    const DragRow& lo = *(above - 1);
    const double share = (mach - lo.mach) / (above->mach - lo.mach);
    return (1.0 - share) * lo.cd + share * above->cd;
}
