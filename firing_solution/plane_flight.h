// The round's flight. Drag acts along the velocity and gravity straight
// down, so a round stays in the vertical plane of its launch velocity: a
// flight is two-dimensional, in x, the distance along the launch's
// horizontal direction, and y, the height (world axis 2, up):
//   d(vx, vy)/dt = -D |v| (vx, vy) - (0, g),
// D the constant k, or a named round's rho(h) i Cd(M) pi d^2 / (8 m) at its
// height and Mach number (round.h).
// Integrated by Dormand and Prince's fifth-order Runge-Kutta formula at a
// step that follows the round's speed, optionally with the sensitivities
// to the launch velocity's two components (the variational equations),
// which Newton's method needs.
#pragma once

#include "engagement.h"
#include "round.h"

// A point of the flight, or of a sensitivity: position and velocity in the
// plane.
struct PlanePoint {
    double x, y, vx, vy;
};

// A flight and its derivatives with respect to the launch velocity's
// horizontal (vx0) and vertical (vy0) components. `flown` is false where
// the flight took more steps than any gun's round needs (a speed beyond
// any gun's, or NaN): the rest then means nothing.
struct FlightWithSensitivities {
    PlanePoint round, byHorizontal, byVertical;
    bool flown;
};

struct Flight {
    PlanePoint round;
    bool flown;
};

// A flight's steps: fine, or coarse (a third as many).
enum class Steps { fine, coarse };

// The round launched at (vx0, vy0) from the origin, at `time` seconds; with
// sensitivities, at fine or coarse steps.
FlightWithSensitivities flyWithSensitivities(const DragLaw& drag, double vx0, double vy0, double time,
                                             Steps steps = Steps::fine);
Flight fly(const DragLaw& drag, double vx0, double vy0, double time);
