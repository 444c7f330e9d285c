/*
 * Picks the layer for a height, takes its temperature and pressure, and turns them into density
 * and sound speed by the ideal gas law.
 */
#include "standard_atmosphere.h"

#include <cmath>

namespace {

constexpr double g0 = 9.80665;        // m/s^2
constexpr double airGas = 287.05287;  // J/(kg K)
constexpr double adiabatic = 1.4;

} // namespace

AirState standardAtmosphere(double height, double temperatureOffset)
{
    double temperature, pressure;
    if (height < 11000.0) {
        temperature = 288.15 - 0.0065 * height;
        pressure = 101325.0 * std::pow(temperature / 288.15, g0 / (airGas * 0.0065));
    } else if (height < 20000.0) {
        temperature = 216.65;
        pressure = 22632.06 * std::exp(-g0 * (height - 11000.0) / (airGas * 216.65));
    } else {
        temperature = 216.65 + 0.001 * (height - 20000.0);
        pressure = 5474.889 * std::pow(temperature / 216.65, -g0 / (airGas * 0.001));
    }
    // Pressure is already fixed here, so a warmer day means thinner air; at height 0 without
    // offset, 101325 / (287.05287 * 288.15) is about 1.225.
    const double day = temperature + temperatureOffset;
    return {pressure / (airGas * day), std::sqrt(adiabatic * airGas * day)};
}
