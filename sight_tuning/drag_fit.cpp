/*
 * Fits one drag parameter to a firing table's times by least squares, under either of two models.
 * fitDrag uses the closed form of timeOfFlight with a constant k and refines it by Gauss-Newton
 * steps; fitFormFactor integrates the flight in levelFlightTimes for each trial form factor and
 * narrows a bracket around the best. Both first turn away a table that tooFast objects to, and a
 * successful fit of either kind ends in residualsOf. The rows must be non-empty, with ranges above
 * 0 in ascending order: the last row is taken as the farthest, and the integration only walks
 * forward.
 */
#include "drag_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <string>

namespace {

// d t / d k, with its series where k r is small and the closed form cancels.
double timeSlope(double range, double k, double v0)
{
    // Near x = 1e-4 the closed form subtracts two numbers of about 1e-4 to leave about 5e-9,
    // losing digits. The series drops terms of relative size x^3/15, below 1e-13 there, and also
    // covers k = 0, where the closed form is 0/0.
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
    // For a row at 1000 m the bracket is k = -0.05 to 0.05, which keeps the exponential far from
    // overflow. A time that no k inside gives drives the result to an end of the bracket, and
    // fitDrag recognises that by its 0.99 margin.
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
    // The general form is 0/0 at k = 0, which the first midpoint of exactDrag's bracket hits. With
    // range 1000, k 0.0005 and v0 850, k r is 0.5 and the time 0.6487 / 0.425 = 1.526 s, against
    // 1.176 s without drag.
    if (k == 0)
        return range / v0;
    return std::expm1(k * range) / (k * v0);
}

namespace {

// Why a table cannot be fitted at muzzle speed v0: a row faster than it
// allows; empty where none is.
std::string tooFast(const std::vector<FiringTableRow>& rows, double v0)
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
            return text;
        }
    return "";
}

// The residuals of a fit and their summary.
DragFit residualsOf(const std::vector<FiringTableRow>& rows, double value, const std::vector<double>& fitted)
{
    DragFit fit{value, {}, 0, 0, ""};
    double sum = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        fit.residuals.push_back(rows[i].time - fitted[i]);
        sum += fit.residuals[i] * fit.residuals[i];
        // The strict comparison keeps the earliest row when residuals tie.
        if (std::fabs(fit.residuals[i]) > std::fabs(fit.residuals[fit.largestResidual]))
            fit.largestResidual = i;
    }
    fit.rmsResidual = std::sqrt(sum / static_cast<double>(rows.size()));
    return fit;
}

} // namespace

DragFit fitDrag(const std::vector<FiringTableRow>& rows, double v0)
{
    if (const std::string fast = tooFast(rows, v0); !fast.empty())
        return {NAN, {}, NAN, 0, fast};
    double k = exactDrag(rows.back(), v0);
    double cost = sumOfSquares(rows, k, v0);
    for (int iteration = 0; iteration < 100; ++iteration) {
        double gradient = 0, curvature = 0;
        for (const FiringTableRow& row : rows) {
            const double slope = timeSlope(row.range, k, v0);
            gradient += slope * (row.time - timeOfFlight(row.range, k, v0));
            curvature += slope * slope;
        }
        // Linearising the times in k gives this step. It can overshoot, so it is halved until the
        // cost no longer rises; if no halving achieves that, k stays as it was and the iteration
        // ends.
        double step = gradient / curvature;
        bool improved = false;
        for (int halving = 0; halving < 60; ++halving, step /= 2) {
            const double nextCost = sumOfSquares(rows, k + step, v0);
            if (nextCost <= cost) {
                // An equal cost is accepted but is no improvement, so rounding noise cannot keep
                // the loop going. A zero step counts as improved, yet the size test below then
                // stops it.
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
    // The negated comparison sends NaN down this path too. With a last row at 1000 m, k must stay
    // below 0.0495 in magnitude.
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
    std::vector<double> fitted;
    for (const FiringTableRow& row : rows)
        fitted.push_back(timeOfFlight(row.range, k, v0));
    return residualsOf(rows, k, fitted);
}

std::vector<double> levelFlightTimes(const NamedRound& round, double v0, const std::vector<FiringTableRow>& rows)
{
    // In the range x: dt/dx = 1/v, dv/dx = -k(v) v, by RK4 at rangeStep.
    constexpr double rangeStep = 0.5, slowest = 1.0;
    const auto rate = [&](double v) { return -roundDragCoefficient(round, 0, v) * v; };
    std::vector<double> times;
    double x = 0, t = 0, v = v0;
    for (const FiringTableRow& row : rows) {
        while (x < row.range) {
            // Tested before each step because the time grows by 1/v; the empty result tells the
            // caller that the round never reached this row.
            if (!(v > slowest))
                return {};
            const double dx = std::min(rangeStep, row.range - x);
            const double k1 = rate(v), v2 = v + 0.5 * dx * k1;
            const double k2 = rate(v2), v3 = v + 0.5 * dx * k2;
            const double k3 = rate(v3), v4 = v + dx * k3;
            const double k4 = rate(v4);
            // The time must be advanced before the speed, since this sum needs v as it was at the
            // start of the step.
            t += dx / 6 * (1 / v + 2 / v2 + 2 / v3 + 1 / v4);
            v += dx / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
            // The last step lands on row.range exactly, so no sliver is left by rounding: 100.3 m
            // takes 200 steps of 0.5 and one of 0.3. The next row goes on from there.
            x = row.range - x <= rangeStep ? row.range : x + dx;
        }
        times.push_back(t);
    }
    return times;
}

DragFit fitFormFactor(const std::vector<FiringTableRow>& rows, double v0, NamedRound round)
{
    if (const std::string fast = tooFast(rows, v0); !fast.empty())
        return {NAN, {}, NAN, 0, fast};
    // Every time grows with the form factor: golden-section search on the
    // sum of squares over ln i in [ln smallestForm, ln largestForm].
    constexpr double smallestForm = 1e-3, largestForm = 1e3;
    const auto cost = [&](double logForm) {
        round.formFactor = std::exp(logForm);
        const std::vector<double> times = levelFlightTimes(round, v0, rows);
        if (times.empty())
            return std::numeric_limits<double>::infinity();
        double sum = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            sum += (rows[i].time - times[i]) * (rows[i].time - times[i]);
        return sum;
    };
    // With this ratio one inner point of the old bracket is also an inner point of the new one, so
    // each pass integrates the table just once. The width, about 13.8 at first, falls below 1e-13
    // after some 68 passes, within the limit of 90.
    const double golden = 0.5 * (std::sqrt(5.0) - 1);
    double lo = std::log(smallestForm), hi = std::log(largestForm);
    double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
    double costA = cost(a), costB = cost(b);
    for (int i = 0; i < 90 && hi - lo > 1e-13; ++i) {
        // When both trials stall before the last row, both costs are infinite; the tie then moves
        // toward the smaller form factor, where there is less drag.
        if (costA <= costB) {
            hi = b, b = a, costB = costA;
            a = hi - golden * (hi - lo), costA = cost(a);
        } else {
            lo = a, a = b, costA = costB;
            b = lo + golden * (hi - lo), costB = cost(b);
        }
    }
    const double form = std::exp(0.5 * (lo + hi));
    if (!(form > 1.01 * smallestForm && form < largestForm / 1.01)) {
        DragFit fit{form, {}, NAN, 0, ""};
        char text[200];
        std::snprintf(text, sizeof text,
                      "the times ask a form factor outside %g to %g of the drag table: no fit (another table, "
                      "mass or calibre?)",
                      smallestForm, largestForm);
        fit.error = text;
        return fit;
    }
    // The search left its last trial's form factor in `round`, so the result is set before the
    // final integration.
    round.formFactor = form;
    return residualsOf(rows, form, levelFlightTimes(round, v0, rows));
}
