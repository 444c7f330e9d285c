#!/bin/bash
# The survey of aim against solve over its grid: each kind of manoeuvre, seven
# guns (k of 0.0003, 0.0001 and 0.00005 1/m: flights to 30 s, 20 s and 10 s;
# the benchmark's 0.0008 at 850 m/s and a heavy round's 0.002 at 600 m/s,
# short reach, many targets near its edge and long lobs; a named 20 mm
# round with G7 drag at sea level, one with G1 drag at 8 km),
# exact and noisy samples (0.5 m, sigma passed), CASES targets of 600
# frames each (150 by default), in parallel. Usage: tests/surveys/aim_against_solve.sh [BUILD_DIR [CASES]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export FIRING_SOLUTION_DIR=${1:-build-tests}
cases=${2:-150}
seed=0
for kind in steady reverse roll decel; do
  for gun in "0.0003 900" "0.0001 800" "0.00005 1000" "0.0008 850" "0.002 600" "G7@0 1000" "G1@8000 900"; do
    for noise in "0 nil" "0.5 0.5"; do
      seed=$((seed + 1))
      # shellcheck disable=SC2086
      lua5.1 "$here/aim_against_solve.lua" "$seed" "$kind" "$cases" $gun $noise 600 &
    done
  done
done
wait
