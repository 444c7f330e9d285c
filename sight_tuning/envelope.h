// sight-envelope's grid, its cases and what it measures of each, shared by
// its options, its Lua host, its outputs and its main program.
#pragma once

#include "true_solution.h"

#include <optional>
#include <string>
#include <vector>

constexpr char envelopeCommand[] = "sight-envelope";
// The most cases one run takes: at about 20 ms a case on one core, a
// larger grid would run for hours.
constexpr std::size_t maxEnvelopeCases = 100000;

struct EnvelopeOptions {
    std::string quessar, firingSolution; // the paths of Melquist (Quessar) and FiringSolution
    // k, 1/m: --drag K's, or a named round's at the muzzle's air and speed,
    // which calcAzAndEl is given.
    double drag = NAN, muzzleSpeed = NAN;
    // --drag G1|G7|FILE.csv's round, which the reference and solve fly,
    // and the text of its --drag.
    std::optional<NamedRound> round;
    std::string dragTable;
    // --solve-k K: solve given this constant k while the reference flies
    // the round (what a constant k misses by); NaN where not given.
    double solveK = NAN;
    std::vector<double> ranges, speeds{0, 50, 100, 150}, aspects{0, 90, 180};
    double height = 0;
    double turn = 0;        // g: moving targets in a level turn of this load
    double tolerance = 1.0; // m, for the verdicts and the figure's line
    std::string out = ".";
    unsigned jobs = 0; // threads; 0: one per core
};

// The options of the command line, or a usage error (exit status 2).
EnvelopeOptions parseEnvelopeOptions(int argc, char** argv);

// The target of each case starts at (range, height, 0) and moves at `speed`
// in the horizontal plane, `aspect` degrees from the line of sight toward
// world axis 3; with a turn, in a level turn (its acceleration horizontal,
// across its velocity, toward the left of its path seen from above).
struct EnvelopeCase {
    double range, speed, aspect;
    AimAngles quessar;    // calcAzAndEl's aim
    ClosestApproach shot; // its round against the target
    // The true firing solution, NaN where there is none.
    AimAngles truth;
    double errorMrad; // between calcAzAndEl's aim and the true one
    // The miss of calcAzAndEl's round at closest approach, m: up (world
    // axis 2) and to the side of the line of sight, positive ahead of the
    // target's motion across it (leading).
    double missUp, missAhead;
    // FiringSolution.solve's aim, its flight time and its shot; NaN where
    // it gives none.
    AimAngles solved;
    double solvedTime;
    ClosestApproach solvedShot;
    // The same without the target's acceleration: a straight lead at the
    // turning target (solve's own answer where there is no turn).
    AimAngles straightSolved;
    double straightSolvedTime;
    ClosestApproach straightSolvedShot;
};

// The grid's cases in order, a standing target once (its aspect 0), and
// how many they are (a double: a grid too large to make is still counted).
std::vector<EnvelopeCase> envelopeGrid(const EnvelopeOptions& o);
double envelopeCaseCount(const EnvelopeOptions& o);
// The target of a case.
Target targetOf(const EnvelopeOptions& o, const EnvelopeCase& c);

// Writes DIR/envelope.csv and DIR/envelope.png whole, each replacing the
// older only when both are written; a runtime failure (exit status 1)
// otherwise, leaving what was there.
void writeEnvelopeFiles(const EnvelopeOptions& o, const std::vector<EnvelopeCase>& cases);
// Before the run: each output file can be written in DIR, or a runtime
// failure naming the file and the reason (exit status 1).
void checkEnvelopeFilesWritable(const EnvelopeOptions& o);
// The table on standard output, then the verdicts.
void printEnvelope(const EnvelopeOptions& o, const std::vector<EnvelopeCase>& cases);
