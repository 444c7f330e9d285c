#!/bin/bash
# Builds and runs tests/surveys/named_flights.cpp: the module's flight of a
# named round against the reference's, with the module's own compile flags.
# Usage: tests/surveys/named_flights.sh [BUILD_DIR]   (BUILD_DIR: a configured
# build, for the drag tables it writes; build-tests by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-tests}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The module's sources but its Lua side.
module_sources=()
for source in "$root"/firing_solution/*.cpp; do
  case $(basename "$source") in
    firing_solution_module.cpp | lua_round.cpp) ;;
    *) module_sources+=("$source") ;;
  esac
done
${CXX:-g++} -std=c++20 -O2 -ffp-contract=off -I "$root/firing_solution" -I "$root" -I "$root/sight_tuning" \
  -I "$build/firing_solution/drag_tables" "$root/tests/surveys/named_flights.cpp" "${module_sources[@]}" \
  "$root"/aiming/*.cpp "$root/sight_tuning/trajectory.cpp" "$root/sight_tuning/standard_atmosphere.cpp" \
  "$root/sight_tuning/drag_function.cpp" -o "$work/named_flights"
"$work/named_flights"
