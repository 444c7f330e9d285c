// The round's flight. Drag acts along the velocity and gravity straight
// down, so a round stays in the vertical plane of its launch velocity: a
// flight is two-dimensional, in x, the distance along the launch's
// horizontal direction, and y, the height (world axis 2, up):
//   d(vx, vy)/dt = -k |v| (vx, vy) - (0, g).
// Integrated with classical Runge-Kutta at a step that follows the round's
// speed, optionally with the sensitivities to the launch velocity's two
// components (the variational equations), which Newton's method needs.
#pragma once

#include "engagement.h"

// A point of the flight, or of a sensitivity: position and velocity in the
// plane.
struct PlanePoint {
    double x, y, vx, vy;
};

// A flight and its derivatives with respect to the launch velocity's
// horizontal (vx0) and vertical (vy0) components. `flown` is false where
// the flight took more steps than any gun's round needs (a speed beyond
// any gun's, or NaN): the rest then means nothing.
struct PlaneFlight {
    PlanePoint round, byHorizontal, byVertical;
    bool flown;
};

struct PlainFlight {
    PlanePoint round;
    bool flown;
};

// Steps per unit of the faster of the flight's two time scales, 1/(k|v|)
// (drag) and |v|/g (gravity). For shots: measured to keep the round within
// a millimetre or two of a converged integration over 30 s of flight,
// across the guns and speeds the module is made for. For the search, which
// needs the launch a flight time asks for, not the shot, the same: coarser
// steps made the search's and the shots' excesses disagree in sign near an
// intercept, and its bracket then missed it.
constexpr double shotStepping = 20.0;
constexpr double searchStepping = 20.0;

// The round launched at (vx0, vy0) from the origin, at `time` seconds.
PlaneFlight flyWithSensitivities(double k, double vx0, double vy0, double time, double stepsPerTimeScale);
PlainFlight fly(double k, double vx0, double vy0, double time, double stepsPerTimeScale);
