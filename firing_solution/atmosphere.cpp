#include "atmosphere.h"

#include <array>
#include <cmath>

namespace {

constexpr double standardGravity = 9.80665; // g0, m/s^2
constexpr double gasConstant = 287.05287;   // R, J/(kg K)
constexpr double heatRatio = 1.4;

struct Layer {
    double base, temperature, pressure, lapse; // m, K, Pa, K/m
};

constexpr std::array<Layer, 3> layers{{
    {0.0, 288.15, 101325.0, -0.0065},
    {layerBoundaries[0], 216.65, 22632.06, 0.0},
    {layerBoundaries[1], 216.65, 5474.889, 0.001},
}};

const Layer& layerAt(double height)
{
    return layers[layerOf(height)];
}

// The standard day's temperature and pressure at a height.
struct Standard {
    double temperature, pressure, lapse;
};

Standard standardAt(double height)
{
    const Layer& l = layerAt(height);
    const double rise = height - l.base;
    if (l.lapse == 0)
        return {l.temperature, l.pressure * std::exp(-standardGravity * rise / (gasConstant * l.temperature)), 0.0};
    const double t = l.temperature + l.lapse * rise;
    return {t, l.pressure * std::pow(t / l.temperature, -standardGravity / (gasConstant * l.lapse)), l.lapse};
}

// The air from the standard pressure and its first three rates with
// height, the temperature's lapse, and the day's temperature: rho R T = p
// gives the density's three rates (T'' = 0), and 1/a = (1.4 R T)^(-1/2)
// its own.
AirAround airFrom(double height, const double (&pressure)[4], double temperature, double lapse)
{
    const double rt = gasConstant * temperature, rLapse = gasConstant * lapse;
    const double density = pressure[0] / rt;
    const double densityRate = (pressure[1] - density * rLapse) / rt;
    const double densityCurvature = (pressure[2] - 2 * densityRate * rLapse) / rt;
    const double densityThird = (pressure[3] - 3 * densityCurvature * rLapse) / rt;
    const double slowness = 1.0 / std::sqrt(heatRatio * rt);
    const double relativeLapse = lapse / temperature;
    return {height,
            {density, densityRate, slowness, -0.5 * slowness * relativeLapse},
            densityCurvature,
            0.75 * slowness * relativeLapse * relativeLapse,
            densityThird,
            -1.875 * slowness * relativeLapse * relativeLapse * relativeLapse};
}

// The standard pressure's rate with height, dp/dh = -g0 p / (R T) on the
// standard day; and from it and its rate the next two.
double pressureRateAt(double pressure, double temperature)
{
    return -standardGravity * pressure / (gasConstant * temperature);
}

void higherRates(double (&p)[4], double temperature, double lapse)
{
    const double g = standardGravity / gasConstant, relative = lapse / temperature;
    p[2] = -g * (p[1] - p[0] * relative) / temperature;
    p[3] = -g * (p[2] - 2 * p[1] * relative + 2 * p[0] * relative * relative) / temperature;
}

AirAround directlyAround(double height, double temperatureOffset)
{
    const Standard s = standardAt(height);
    double p[4] = {s.pressure, pressureRateAt(s.pressure, s.temperature), 0, 0};
    higherRates(p, s.temperature, s.lapse);
    return airFrom(height, p, s.temperature + temperatureOffset, s.lapse);
}

// The points the pressure is read between: every 50 m from -3 km to
// 80 km, so that 11 and 20 km (where the temperature's lapse changes) are
// points.
constexpr double firstPoint = -3000.0, pointSpacing = 50.0;
constexpr int pointCount = 1661;

struct PressurePoints {
    std::array<double, pointCount> pressure, pressureRate, temperature;
};

PressurePoints tabulated()
{
    PressurePoints t{};
    for (int i = 0; i < pointCount; ++i) {
        const Standard s = standardAt(firstPoint + i * pointSpacing);
        t.pressure[i] = s.pressure;
        t.pressureRate[i] = pressureRateAt(s.pressure, s.temperature);
        t.temperature[i] = s.temperature;
    }
    return t;
}

const PressurePoints points = tabulated();

} // namespace

bool describesAir(Air air)
{
    return std::isfinite(air.altitude) && std::isfinite(air.temperatureOffset) && air.altitude >= lowestAltitude &&
           air.altitude <= highestAltitude && std::fabs(air.temperatureOffset) <= largestTemperatureOffset;
}

double slownessAt(double height, double temperatureOffset)
{
    const Layer& l = layerAt(height);
    const double temperature = l.temperature + l.lapse * (height - l.base) + temperatureOffset;
    return 1.0 / std::sqrt(heatRatio * gasConstant * temperature);
}

AirAround airAround(double height, double temperatureOffset)
{
    const double at = (height - firstPoint) / pointSpacing;
    if (!(at >= 0 && at < pointCount - 1))
        return directlyAround(height, temperatureOffset);
    const int i = static_cast<int>(at);
    const double s = at - i, h = pointSpacing;
    const double p0 = points.pressure[i], p1 = points.pressure[i + 1];
    const double m0 = h * points.pressureRate[i], m1 = h * points.pressureRate[i + 1];
    // Cubic Hermite: the value and, divided by the spacing, the slope; the
    // higher rates from them as the standard day has them.
    const double s2 = s * s, s3 = s2 * s;
    const double t0 = points.temperature[i], t1 = points.temperature[i + 1];
    const double lapse = (t1 - t0) / h, standard = t0 + s * (t1 - t0);
    double p[4] = {(2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 + (3 * s2 - 2 * s3) * p1 + (s3 - s2) * m1,
                   ((6 * s2 - 6 * s) * p0 + (3 * s2 - 4 * s + 1) * m0 + (6 * s - 6 * s2) * p1 + (3 * s2 - 2 * s) * m1) / h,
                   0, 0};
    higherRates(p, standard, lapse);
    return airFrom(height, p, standard + temperatureOffset, lapse);
}
