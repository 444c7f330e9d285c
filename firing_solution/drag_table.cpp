/*
 * Reads a drag coefficient as straight lines between table rows, and finds the least Cd M from a
 * given Mach number upwards. withProducts stores that minimum for each row, so it must run once
 * the rows are set and before leastProductFrom, which adds only the rest of the current segment.
 * Both queries rely on segmentOf, whose walk is short when successive Mach numbers lie close.
 */
#include "drag_table.h"

#include <algorithm>
#include <cmath>

namespace {

struct Row {
    double mach, cd;
};

template <std::size_t N>
DragTable tableOf(const Row (&rows)[N])
{
    static_assert(N >= fewestTableRows && N <= mostTableRows);
    DragTable t{};
    t.rows = static_cast<int>(N);
    for (std::size_t i = 0; i < N; ++i) {
        t.mach[i] = rows[i].mach;
        t.cd[i] = rows[i].cd;
    }
    withProducts(t);
    return t;
}

// The Ballistic Research Laboratory's standard drag functions, Mach 0 to 5
// (data/drag-tables).
constexpr Row g1Rows[] = {
#include "G1.inc"
};
constexpr Row g7Rows[] = {
#include "G7.inc"
};

const DragTable g1 = tableOf(g1Rows);
const DragTable g7 = tableOf(g7Rows);

// The least of (base + slope M) M over [from, to]: at an end, or at the
// parabola's vertex between them.
double leastProductOn(double base, double slope, double from, double to)
{
    double least = std::min((base + slope * from) * from, (base + slope * to) * to);
    // Only a rising line gives a parabola with a lowest point; otherwise an end is least, and
    // slope 0 must not reach the division.
    if (slope > 0) {
        const double vertex = -base / (2 * slope);
        if (vertex > from && vertex < to)
            least = std::min(least, (base + slope * vertex) * vertex);
    }
    return least;
}

} // namespace

void withProducts(DragTable& t)
{
    const int lastRow = t.rows - 1;
    // Beyond the last row Cd is held, and Cd M grows.
    t.leastProduct[lastRow] = t.cd[lastRow] * t.mach[lastRow];
    // Backwards, as each row folds in the next one's minimum: Cd 0.5 at Mach 1 and 0.2 at Mach 2
    // give 0.4 for both rows.
    for (int i = lastRow - 1; i >= 0; --i) {
        const double slope = (t.cd[i + 1] - t.cd[i]) / (t.mach[i + 1] - t.mach[i]);
        const double base = t.cd[i] - slope * t.mach[i];
        t.leastProduct[i] = std::min(leastProductOn(base, slope, t.mach[i], t.mach[i + 1]), t.leastProduct[i + 1]);
    }
}

double leastProductFrom(const DragTable& t, double mach, int& start)
{
    const DragSegment s = segmentOf(t, mach, start);
    start = s.row;
    const int lastRow = t.rows - 1;
    if (s.row == lastRow)
        return t.cd[lastRow] * mach;
    // Before the first row Cd is held there: Cd M grows up to it.
    const double end = t.mach[s.row + 1];
    return std::min(leastProductOn(s.base, s.slope, mach, end), t.leastProduct[s.row + 1]);
}

const DragTable* standardTable(std::string_view name)
{
    if (name == "G1")
        return &g1;
    if (name == "G7")
        return &g7;
    return nullptr;
}

bool describesTable(const DragTable& t)
{
    if (!(t.rows >= fewestTableRows && t.rows <= mostTableRows))
        return false;
    for (int i = 0; i < t.rows; ++i) {
        // The strict rise keeps the slope's divisor above zero.
        const bool rises = i == 0 ? t.mach[i] >= 0 : t.mach[i] > t.mach[i - 1];
        if (!rises || !std::isfinite(t.mach[i]) || !std::isfinite(t.cd[i]) || !(t.cd[i] >= 0))
            return false;
    }
    return true;
}

double leastCoefficient(const DragTable& t)
{
    // Interpolation never dips below both neighbouring rows, so checking the rows is enough.
    return *std::min_element(t.cd.begin(), t.cd.begin() + t.rows);
}

DragSegment segmentOf(const DragTable& t, double mach, int start)
{
    const int lastRow = t.rows - 1;
    // Negated so that NaN stops here and never enters the walks.
    if (!(mach >= t.mach[0]))
        return {-1, t.cd[0], 0};
    if (!(mach < t.mach[lastRow]))
        return {lastRow, t.cd[lastRow], 0};
    // start may be -1 or the last row, as returned earlier, and neither begins a segment. With
    // rows at Mach 0, 1 and 2, start 2 becomes 1, and Mach 0.5 then steps down to 0.
    int i = std::clamp(start, 0, lastRow - 1);
    while (mach < t.mach[i])
        --i;
    while (!(mach < t.mach[i + 1]))
        ++i;
    const double slope = (t.cd[i + 1] - t.cd[i]) / (t.mach[i + 1] - t.mach[i]);
    return {i, t.cd[i] - slope * t.mach[i], slope};
}
