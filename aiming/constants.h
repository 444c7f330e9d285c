// The constants both aiming modules share, each defined once.
#pragma once

constexpr double pi = 3.141592653589793;
// g, m/s^2, along -e2 (world axis 2 is up).
constexpr double gravity = 9.81;
// The vacuum drop is halfGravity * t * t; half of 9.81 is 4.905 exactly as
// a double, so the closed form's pinned results keep their bits.
constexpr double halfGravity = 0.5 * gravity;
static_assert(halfGravity == 4.905);
