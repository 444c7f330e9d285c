// A round's drag coefficient by its Mach number: a table of rows read by
// linear interpolation between them, and held at the first and last row's
// value beyond them. The standard G1 and G7 tables are compiled in.
#pragma once

#include <array>
#include <string_view>

constexpr int fewestTableRows = 2, mostTableRows = 256;

struct DragTable {
    int rows;
    std::array<double, mostTableRows> mach, cd;
    // From each row's Mach number on, the least of Cd(M) M (withProducts).
    std::array<double, mostTableRows> leastProduct;
};

// The standard table of that name ("G1" or "G7"), or null.
const DragTable* standardTable(std::string_view name);

// Rows enough, Mach numbers from 0 up and strictly increasing, drag
// coefficients of 0 or more, all finite.
bool describesTable(const DragTable& t);

// The table with its leastProduct filled in, from its rows.
void withProducts(DragTable& t);
// The least of Cd(M') M' over M' >= `mach` (Cd M is the drag's rate
// through the air, c rho Cd(M) s, times the slowness over c rho); the walk
// to its segment starts at row `start` and ends there.
double leastProductFrom(const DragTable& t, double mach, int& start);

// The smallest coefficient the table gives anywhere.
double leastCoefficient(const DragTable& t);

// The segment of the table that holds `mach`: its first row (-1 before
// the table, the last row after it) and its coefficient's line, base +
// slope M (slope 0 beyond the ends). The walk to it starts at row
// `start`, the last segment's.
struct DragSegment {
    int row;
    double base, slope;
};
DragSegment segmentOf(const DragTable& t, double mach, int start);
