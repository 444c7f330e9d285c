// A named round, as setRound describes it: its mass, calibre, form factor
// and drag table; and the drag law a round flies by, the constant k's or a
// named round's through the standard atmosphere:
//   dv/dt = -rho(h) i Cd(M) pi d^2 / (8 m) |v - W| (v - W) - g e2,
// h the altitude of the shooter's air plus the round's height above the
// shooter, M = |v - W| / a(h).
#pragma once

#include "atmosphere.h"
#include "drag_table.h"

struct Round {
    double mass;       // kg
    double calibre;    // m
    double formFactor; // i: the round's drag coefficient over the table's
    DragTable table;
};

// Finite, positive mass, calibre and form factor, and a table that
// describes one.
bool describesRound(const Round& r);

// The drag a flight meets. For the constant law `table` is null and `k` is
// the law's; for a named round `k` is the drag coefficient (1/m) at the
// muzzle's air and speed, and `leastK` for both the least a flight can
// meet up to its longest: a flight's speed falls at least as under it, so
// that the reach bound holds.
struct DragLaw {
    double k, leastK;
    const DragTable* table;
    double constant; // i pi d^2 / (8 m), m^2/kg
    Air air;
    double verticalWind; // the air's, m/s: the round's height over the shooter is its height in the air's axes plus this times the flight time
    double top;          // a named round's: the highest above sea level a flight can climb, m
};

DragLaw constantDrag(double k);

// A named round's drag coefficient k (1/m) in its shooter's air at a speed
// through the air.
double dragCoefficientAt(const DragLaw& law, double speed);

// What holds a named round's drag up over a part of its flights, at
// heights from `lowest` to `highest` (m above sea level; no higher than
// its highest climb): the thinnest air's density (the density falls with
// height), with the round's constant; the least and most slowness 1/a of
// the air between.
struct DragFloor {
    double constantDensity;             // 1/m
    double leastSlowness, mostSlowness; // s/m
};
DragFloor dragFloor(const DragLaw& law, double lowest, double highest);
// The least drag rate D = c rho Cd(M) s (1/s) such a flight meets at
// speeds through the air of `slowest` (m/s) or more: with M = s / a,
// D = c rho Cd(M) M / (1/a), at least c rho min(Cd M over M from the
// least slowness's on) over the most slowness.
// `row` is where the table's walk starts and ends (leastProductFrom).
double leastDragRateFrom(const DragLaw& law, const DragFloor& f, double slowest, int& row);

// A named round in `air`, launched at up to `launchSpeed` through the air
// (m/s), its muzzle speed `muzzleSpeed`, in air that rises at
// `verticalWind`.
DragLaw roundDrag(const Round& r, Air air, double muzzleSpeed, double launchSpeed, double verticalWind);

// The drag of a flight at a point of it, as the flight's equations need
// it: the rate -dv/dt's drag part has per unit velocity (1/s), and that
// rate's derivatives with respect to the speed through the air and the
// height; for a named round, the Mach number, the slowness 1/a and its
// rate with height there.
struct DragRate {
    double rate, bySpeed, byHeight;
    double mach, slowness, slownessRate;
};
