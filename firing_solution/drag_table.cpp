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

} // namespace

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
        const bool rises = i == 0 ? t.mach[i] >= 0 : t.mach[i] > t.mach[i - 1];
        if (!rises || !std::isfinite(t.mach[i]) || !std::isfinite(t.cd[i]) || !(t.cd[i] >= 0))
            return false;
    }
    return true;
}

double leastCoefficient(const DragTable& t)
{
    return *std::min_element(t.cd.begin(), t.cd.begin() + t.rows);
}

DragSegment segmentOf(const DragTable& t, double mach, int start)
{
    const int lastRow = t.rows - 1;
    if (!(mach >= t.mach[0]))
        return {-1, t.cd[0], 0};
    if (!(mach < t.mach[lastRow]))
        return {lastRow, t.cd[lastRow], 0};
    int i = std::clamp(start, 0, lastRow - 1);
    while (mach < t.mach[i])
        --i;
    while (!(mach < t.mach[i + 1]))
        ++i;
    const double slope = (t.cd[i + 1] - t.cd[i]) / (t.mach[i + 1] - t.mach[i]);
    return {i, t.cd[i] - slope * t.mach[i], slope};
}
