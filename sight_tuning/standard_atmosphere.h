// The reference's air: the International Standard Atmosphere to 32 km
// (each layer's formula carried on past its ends), with the day's
// temperature offset added to the temperature at the standard pressure.
#pragma once

struct AirState {
    double density;    // kg/m^3
    double soundSpeed; // m/s
};

AirState standardAtmosphere(double height, double temperatureOffset);
