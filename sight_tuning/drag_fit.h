// The drag coefficient of a firing table: the least-squares k of
//   t(r) = (e^(k r) - 1) / (k v0),
// the time for a projectile slowed by k V^2 to cover the distance r.
#pragma once

#include "firing_table.h"

#include <string>

// t(r) for drag k (1/m, k = 0: r / v0) and muzzle speed v0 (m/s).
double timeOfFlight(double range, double dragCoefficient, double muzzleSpeed);

struct DragFit {
    double dragCoefficient;        // 1/m
    std::vector<double> residuals; // table time minus fitted time, per row, s
    double rmsResidual;            // s
    std::size_t largestResidual;   // the row of the largest |residual|
    // Empty when the table can be fitted; otherwise why not, naming the row.
    std::string error;
};

// Gauss-Newton on k, from the k that fits the farthest row exactly. A row
// faster than the muzzle speed allows (a time under range / v0, which no
// drag k >= 0 gives) or a fit whose k lies at the edge of what it searches
// cannot be fitted.
DragFit fitDrag(const std::vector<FiringTableRow>& rows, double muzzleSpeed);
