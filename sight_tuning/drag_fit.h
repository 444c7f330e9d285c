// The drag coefficient of a firing table: the least-squares k of
//   t(r) = (e^(k r) - 1) / (k v0),
// the time for a projectile slowed by k V^2 to cover the distance r.
#pragma once

#include "firing_table.h"
#include "trajectory.h"

#include <string>

// t(r) for drag k (1/m, k = 0: r / v0) and muzzle speed v0 (m/s).
double timeOfFlight(double range, double dragCoefficient, double muzzleSpeed);

struct DragFit {
    double dragCoefficient;        // 1/m; the form factor, for fitFormFactor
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

// A named round's form factor from a firing table: the times along a level
// flight at the round's altitude, gravity left out, by the reference's law
// (dv/dx = -k(v) v in the range x, RK4 at 0.5 m), fitted by least squares
// over form factors of 0.001 to 1000. `round`'s own form factor is not
// read. A row faster than the muzzle speed allows, or a fit at the edge of
// that span, cannot be fitted.
DragFit fitFormFactor(const std::vector<FiringTableRow>& rows, double muzzleSpeed, NamedRound round);

// The times of that level flight at each row's range; empty where the
// round slows to 1 m/s first.
std::vector<double> levelFlightTimes(const NamedRound& round, double muzzleSpeed,
                                     const std::vector<FiringTableRow>& rows);
