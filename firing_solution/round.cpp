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

// The least drag coefficient k a flight can meet, 1/m: the density falls
// with height, so the least coefficient's at the highest the round can
// climb above the shooter's air. Rising, its vertical speed u falls at
// least as du/dt = -k u^2 - g does for the least k it meets below the
// height; so from the drag-free apex S^2 / (2 g) the apex ln(1 + k S^2 /
// g) / (2 k) of the least k below the last bound bounds it again, lower
// each time. The air rising at w lifts it w per second of flight more.
double leastDrag(const DragLaw& law, double leastCd, double launchSpeed)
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
    const double k = leastBelow(apex);
    return k >= 0 ? k : 0.0;
}

} // namespace

bool describesRound(const Round& r)
{
    return positive(r.mass) && positive(r.calibre) && positive(r.formFactor) && positive(dragConstant(r)) &&
           describesTable(r.table);
}

DragLaw constantDrag(double k)
{
    return {.k = k, .leastK = k, .table = nullptr, .constant = 0, .air = {0, 0}, .verticalWind = 0};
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
                .verticalWind = verticalWind};
    law.k = dragCoefficientAt(law, muzzleSpeed);
    law.leastK = leastDrag(law, leastCoefficient(r.table), launchSpeed);
    return law;
}
