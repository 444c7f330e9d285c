#!/usr/bin/env bash
# Usage: check_instructions.sh BUILD_DIR [--update]
# Counts, with callgrind, the instructions of the benchmark program's units
# under PUC Lua 5.1 (bench/bench_cases.lua: a Torvane frame, Quessar's two
# calls, FiringSolution.solve at a crossing and a turning target, at one
# out of reach and in the turning grid's slowest search, a frame of track
# and aim, the frames that near the edge of
# the reach, the frames in which two intercepts near merging; the counts
# repeat exactly from run to run), and fails when one has grown more than
# 3% over the figure in instructions.txt. --update writes the figures
# measured now.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
figures=$here/instructions.txt

source "$here/callgrind.bash"
units() { # case n
  per_unit "$2" "$build/bench/bench_lua51" --count "$1"
}

declare -A runs=([torvaneFrame]=100 [calcAzAndEl]=10000 [calcAzAndElDirect]=10000 [solveCrossing]=1000
  [solveTurning]=1000 [solveOutOfReach]=100 [solveSlowest]=100 [trackAndAim]=1000 [reachEdge]=10
  [foldEdge]=10)
if [ "${2:-}" = "--update" ]; then
  {
    echo "# Instructions per unit under PUC Lua 5.1 (callgrind); tests/perf/check_instructions.sh checks them."
    for case in torvaneFrame calcAzAndEl calcAzAndElDirect solveCrossing solveTurning solveOutOfReach solveSlowest \
      trackAndAim reachEdge foldEdge; do
      echo "$case $(units "$case" "${runs[$case]}")"
    done
  } >"$figures"
  cat "$figures"
  exit 0
fi

status=0
while read -r case committed; do
  [[ $case == \#* || -z $case ]] && continue
  now=$(units "$case" "${runs[$case]}")
  if [ $(( now * 100 )) -gt $(( committed * 103 )) ]; then
    echo "FAIL $case: $now instructions, more than 3% over the $committed in tests/perf/instructions.txt"
    status=1
  else
    echo "ok: $case $now instructions (committed $committed)"
  fi
done <"$figures"
if [ $status -ne 0 ]; then
  echo "If the change is meant to cost more, record the new figures with:"
  echo "  tests/perf/check_instructions.sh $build --update"
fi
exit $status
