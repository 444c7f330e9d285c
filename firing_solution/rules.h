// The module's rules, each stated once: what an answer is held to, what
// counts as a shot, how long a flight is searched, and the tracker's
// memory and count. docs/oracle-map.md lists where the tests, the fuzzer
// and the API page restate each.
#pragma once

// The largest miss of an answer: the round fired along it passes within
// this of the target at the answer's flight time, by the module's own
// flight, m.
constexpr double acceptedMiss = 1e-3;
// The longest flight searched, s: beyond it a target is out of reach.
constexpr double maxFlightTime = 30.0;
// A speed of this much or more describes no gun, aircraft, target or wind,
// m/s, and an acceleration of this much no target, m/s^2.
constexpr double fastestSpeed = 1e5;
constexpr double fastestAcceleration = 1e4;
// A position this far out on an axis, or an error this large, is no
// contact's, m.
constexpr double farthestPosition = 1e8;

// Rounds named at once: setRound names no more.
constexpr int roundCount = 64;

// Tracks at once; a new id when all are taken replaces the one fed least
// recently.
constexpr int trackCount = 64;
// A gap between samples longer than this, s, either way, starts the track
// afresh; a prediction further than this from the last sample has no track
// to go on.
constexpr double trackMemory = 2.0;
