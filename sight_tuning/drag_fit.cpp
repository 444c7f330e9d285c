/*
 * Fits one drag k to a table's times by least squares. fitDrag starts from the k that meets the
 * last row exactly, then takes Gauss-Newton steps, halving each until the sum of squares does not
 * grow. timeOfFlight gives the model and timeSlope its derivative in k. The table must hold at
 * least one row, with ranges above 0 and the farthest row last, since both the start and the final
 * limit on k use that row.
 */
#include "drag_fit.h"

#include <cmath>
#include <cstdio>

namespace {

// d t / d k, with its series where k r is small and the closed form cancels.
double timeSlope(double range, double k, double v0)
{
    const double x = k * range;
    // Near x = 1e-4 the closed form's numerator is about 5e-9, left from two terms near 1e-4, and
    // at k = 0 it would divide 0 by 0.
    if (std::fabs(x) < 1e-4)
        return range * range / (2 * v0) * (1 + 2 * x / 3 + x * x / 4);
    return (range * k * std::exp(x) - std::expm1(x)) / (k * k * v0);
}

double sumOfSquares(const std::vector<FiringTableRow>& rows, double k, double v0)
{
    double sum = 0;
    for (const FiringTableRow& row : rows) {
        const double r = row.time - timeOfFlight(row.range, k, v0);
        sum += r * r;
    }
    return sum;
}

// Where the bisection looks for k: |k r| up to this.
constexpr double largestDragRange = 50;

// The k with t(range) = time, by bisection: t grows with k.
double exactDrag(const FiringTableRow& row, double v0)
{
    // For a row at 1000 m the search runs from -0.05 to 0.05 per metre. A time outside what these
    // give drives the result to one end, which fitDrag then refuses.
    double lo = -1.0 / row.range * largestDragRange, hi = 1.0 / row.range * largestDragRange;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (timeOfFlight(row.range, mid, v0) < row.time ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace

double timeOfFlight(double range, double k, double v0)
{
    if (k == 0)
        return range / v0;
    return std::expm1(k * range) / (k * v0);
}

DragFit fitDrag(const std::vector<FiringTableRow>& rows, double v0)
{
    for (const FiringTableRow& row : rows)
        if (row.time < row.range / v0) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "row %zu: time_s %g is shorter than range_m / v0 = %g s: faster than the muzzle speed allows",
                          row.line, row.time, row.range / v0);
            return {NAN, {}, NAN, 0, text};
        }
    double k = exactDrag(rows.back(), v0);
    double cost = sumOfSquares(rows, k, v0);
    for (int iteration = 0; iteration < 100; ++iteration) {
        double gradient = 0, curvature = 0;
        for (const FiringTableRow& row : rows) {
            const double slope = timeSlope(row.range, k, v0);
            gradient += slope * (row.time - timeOfFlight(row.range, k, v0));
            curvature += slope * slope;
        }
        double step = gradient / curvature;
        bool improved = false;
        for (int halving = 0; halving < 60; ++halving, step /= 2) {
            const double nextCost = sumOfSquares(rows, k + step, v0);
            if (nextCost <= cost) {
                // An equal cost is accepted but does not count as progress, which ends the outer
                // loop instead of letting it wander among rounding errors.
                improved = nextCost < cost || step == 0;
                k += step;
                cost = nextCost;
                break;
            }
        }
        if (!improved || std::fabs(step) <= 1e-15 * std::fabs(k))
            break;
    }
    DragFit fit{k, {}, 0, 0, ""};
    // With the last row at 1000 m, k must stay under 0.0495. The negated comparison also catches
    // NaN.
    if (!std::isfinite(k) || !(std::fabs(k) * rows.back().range < 0.99 * largestDragRange)) {
        fit.error = "the times grow with range faster than any drag k explains: no fit";
        return fit;
    }
    double sum = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        fit.residuals.push_back(rows[i].time - timeOfFlight(rows[i].range, k, v0));
        sum += fit.residuals[i] * fit.residuals[i];
        if (std::fabs(fit.residuals[i]) > std::fabs(fit.residuals[fit.largestResidual]))
            fit.largestResidual = i;
    }
    fit.rmsResidual = std::sqrt(sum / static_cast<double>(rows.size()));
    return fit;
}
