// The International Standard Atmosphere, with the day's temperature
// offset: the air's density and speed of sound at a height above sea
// level, and how each changes with the height.
//
// Three layers, each one's formula carried on past its ends:
//   below 11 km    T = 288.15 - 0.0065 h, p = 101325 (T / 288.15)^(g0 / (R 0.0065))
//   11 to 20 km    T = 216.65,            p = 22632.06 exp(-g0 (h - 11000) / (R 216.65))
//   from 20 km     T = 216.65 + 0.001 (h - 20000), p = 5474.889 (T / 216.65)^(-g0 / (R 0.001))
// The offset is added to T at that pressure; rho = p / (R T), a = sqrt(1.4 R T).
#pragma once

// Where the layers meet, m: the density's rate with height has a kink there.
constexpr double layerBoundaries[] = {11000.0, 20000.0};

// The layer a height is in: 0 below 11 km, 1 up to 20 km, 2 above.
inline int layerOf(double height)
{
    return height < layerBoundaries[0] ? 0 : height < layerBoundaries[1] ? 1 : 2;
}

// The shooter's air: its altitude above sea level, m, and the day's
// temperature offset from the standard day, K.
struct Air {
    double altitude, temperatureOffset;
};

constexpr double lowestAltitude = -1000.0, highestAltitude = 30000.0; // m
constexpr double largestTemperatureOffset = 60.0;                     // K

// Whether an altitude and an offset are finite and within those limits.
bool describesAir(Air air);

// Density, kg/m^3, and its rate with height; the reciprocal of the speed
// of sound, s/m, and its rate with height.
struct AirPoint {
    double density, densityRate, slowness, slownessRate;
};

// The slowness 1/a at a height, from its temperature alone (s/m).
double slownessAt(double height, double temperatureOffset);

// The air about a height to third order, for the heights one step of a
// flight covers (200 m at most: the density within about 4e-8 of itself,
// as its scale height is 6 to 8 km): the air at the height and the second
// and third rates of the density and the slowness.
struct AirAround {
    double height;
    AirPoint air;
    double densityCurvature, slownessCurvature;
    double densityThird, slownessThird;
};

// By the formulas above, the standard pressure and its slope read between
// points 50 m apart (cubic Hermite on their values, to about 1e-11 of
// itself), its higher rates from them, the temperature, linear within each
// layer, exactly; directly beyond the points' span (below -3 km or above
// 80 km).
AirAround airAround(double height, double temperatureOffset);

// The air at `height`, near a's.
inline AirPoint airNear(const AirAround& a, double height)
{
    const double d = height - a.height, half = 0.5 * d;
    return {a.air.density + d * (a.air.densityRate + half * (a.densityCurvature + d / 3 * a.densityThird)),
            a.air.densityRate + d * (a.densityCurvature + half * a.densityThird),
            a.air.slowness + d * (a.air.slownessRate + half * (a.slownessCurvature + d / 3 * a.slownessThird)),
            a.air.slownessRate + d * (a.slownessCurvature + half * a.slownessThird)};
}
