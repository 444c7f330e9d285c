#include "drag_fit.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// d t / d k, with its series where k r is small and the closed form cancels.
double timeSlope(double range, double k, double v0)
{
    const double x = k * range;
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
            // As many digits as tell the two apart.
            const double least = row.range / v0;
            int digits = 6;
            char time[40], bound[40];
            do {
                std::snprintf(time, sizeof time, "%.*g", digits, row.time);
                std::snprintf(bound, sizeof bound, "%.*g", digits, least);
            } while (std::string(time) == bound && ++digits < 17);
            char text[200];
            std::snprintf(text, sizeof text,
                          "row %zu: time_s %s is shorter than range_m / v0 = %s s: faster than the muzzle speed allows",
                          row.line, time, bound);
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
    if (!std::isfinite(k) || !(std::fabs(k) * rows.back().range < 0.99 * largestDragRange)) {
        // The first row whose time alone asks a drag beyond any the fit
        // looks at, or else the last, whose range bounds that search.
        const FiringTableRow* beyond = &rows.back();
        for (const FiringTableRow& row : rows)
            if (!(std::fabs(exactDrag(row, v0)) * row.range < 0.99 * largestDragRange)) {
                beyond = &row;
                break;
            }
        char text[200];
        std::snprintf(text, sizeof text,
                      "row %zu: the times grow with range faster than any drag k explains, up to range_m %g, "
                      "time_s %g: no fit",
                      beyond->line, beyond->range, beyond->time);
        fit.error = text;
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
