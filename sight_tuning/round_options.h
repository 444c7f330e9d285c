// A named round's options, as both sight-tuning commands take them beside
// their --drag G1|G7|FILE.csv: --mass (kg) and --calibre (m), each above 0
// and required; --form-factor (above 0, default 1), where the command
// takes it; --altitude (m, -1000 to 30000, default 0) and
// --temperature-offset (K, -60 to 60, default 0).
#pragma once

#include "command_line.h"
#include "trajectory.h"

// The round those options describe, its drag table left for the command
// to fill; a usage error (exit status 2) names an option that is missing
// or outside its range.
NamedRound roundOptions(const char* command, const CommandLine& line);
