#include "round.h"

#include "aiming/constants.h"
#include "rules.h"

#include <algorithm>
#include <cmath>

namespace {

bool positive(double x)
{
    return std::isfinite(x) && x > 0;
}

double dragConstant(const Round& r)
{
    return r.formFactor * pi * r.calibre * r.calibre / (8.0 * r.mass);
}

// The highest above sea level a flight can climb. The density falls with
// height, so the least drag coefficient k a flight meets below a height is
// at that height. Rising, its vertical speed u falls at least as du/dt =
// -k u^2 - g does for the least k it meets below the height; so from the
// drag-free apex S^2 / (2 g) the apex ln(1 + k S^2 / g) / (2 k) of the
// least k below the last bound bounds it again, lower each time. The air
// rising at w lifts it w per second of flight more.
double highestClimb(const DragLaw& law, double leastCd, double launchSpeed)
{
    const double lift = std::max(law.verticalWind, 0.0) * maxFlightTime;
    const auto leastBelow = [&](double apex) {
        return law.constant * airAround(law.air.altitude + apex + lift, law.air.temperatureOffset).air.density * leastCd;
    };
    double apex = launchSpeed * launchSpeed / (2.0 * gravity);
    for (int i = 0; i < 4; ++i) {
        const double k = leastBelow(apex);
        if (!(k > 0))
            break;
        apex = std::min(apex, std::log1p(k * launchSpeed * launchSpeed / gravity) / (2.0 * k));
    }
    return law.air.altitude + apex + lift;
}

} // namespace

bool describesRound(const Round& r)
{
    return positive(r.mass) && positive(r.calibre) && positive(r.formFactor) && positive(dragConstant(r)) &&
           describesTable(r.table);
}

DragLaw constantDrag(double k)
{
    return {.k = k, .leastK = k, .table = nullptr, .constant = 0, .air = {0, 0}, .verticalWind = 0, .top = 0};
}

double dragCoefficientAt(const DragLaw& law, double speed)
{
    const AirPoint air = airAround(law.air.altitude, law.air.temperatureOffset).air;
    const double mach = speed * air.slowness;
    const DragSegment s = segmentOf(*law.table, mach, 0);
    return law.constant * air.density * (s.base + s.slope * mach);
}

DragLaw roundDrag(const Round& r, Air air, double muzzleSpeed, double launchSpeed, double verticalWind)
{
    DragLaw law{.k = 0,
                .leastK = 0,
                .table = &r.table,
                .constant = dragConstant(r),
                .air = air,
                .verticalWind = verticalWind,
                .top = air.altitude};
    law.k = dragCoefficientAt(law, muzzleSpeed);
    const double leastCd = leastCoefficient(r.table);
    law.top = highestClimb(law, leastCd, launchSpeed);
    const double k = law.constant * airAround(law.top, air.temperatureOffset).air.density * leastCd;
    law.leastK = k >= 0 ? k : 0.0;
    return law;
}

DragFloor dragFloor(const DragLaw& law, double lowest, double highest)
{
    const double offset = law.air.temperatureOffset;
    const double top = std::min(highest, law.top), bottom = std::min(lowest, top);
    DragFloor f{.constantDensity = law.constant * airAround(top, offset).air.density,
                .leastSlowness = INFINITY,
                .mostSlowness = 0};
    // The temperature is linear within each layer: its extremes, and the
    // slowness's, are at the ends or where the layers meet.
    const auto take = [&](double height) {
        const double slowness = slownessAt(height, offset);
        f.leastSlowness = std::min(f.leastSlowness, slowness);
        f.mostSlowness = std::max(f.mostSlowness, slowness);
    };
    take(bottom);
    take(top);
    for (const double layer : layerBoundaries)
        if (layer > bottom && layer < top)
            take(layer);
    return f;
}

double leastDragRateFrom(const DragLaw& law, const DragFloor& f, double slowest, int& row)
{
    return f.constantDensity * leastProductFrom(*law.table, slowest * f.leastSlowness, row) / f.mostSlowness;
}
