#!/usr/bin/env bash
# Usage: check_accuracy_doc.sh SOURCE_DIR SIGHT_ENVELOPE QUESSAR FIRING_SOLUTION FIT_DRAG
# The aiming-accuracy page as make-accuracy-doc makes it now, with these
# modules, is the page in docs/: its text, each run's table and CSV (the
# figures' PNGs depend on gnuplot's build and are left out). And its
# turning section flew turning targets: the straight lead at a target
# crossing at 200 m/s in the 5 g turn, 1 km out, misses by the turn's
# a T^2 / 2 at its flight time T, within a tenth.
set -euo pipefail
source_dir=$1 envelope=$2 quessar=$3 firing_solution=$4 fit_drag=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SIGHT_ENVELOPE="$envelope --quessar $quessar --firing-solution $firing_solution" FIT_DRAG="$fit_drag" \
  "$source_dir/sight_tuning/make-accuracy-doc" "$work" >/dev/null
status=0
committed=$source_dir/docs
for f in aiming-accuracy.md $(cd "$committed" && ls aiming-accuracy/*.txt aiming-accuracy/*/envelope.csv \
  aiming-accuracy/*/*.txt aiming-accuracy/*/*/envelope.csv aiming-accuracy/*/*.csv 2>/dev/null); do
  if ! cmp -s "$committed/$f" "$work/$f"; then
    echo "FAIL docs/$f is not what make-accuracy-doc makes now (run sight_tuning/make-accuracy-doc):"
    diff "$committed/$f" "$work/$f" | head -n 20 || true
    status=1
  fi
done
turning=$(ls -d "$work"/aiming-accuracy/*-turn5)
awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) at[$i] = i; next }
  $at["range_m"] == 1000 && $at["target_speed_mps"] == 200 && $at["aspect_deg"] == 90 {
    found = 1; T = $at["straight_solve_flight_time_s"]; miss = $at["straight_solve_miss_m"]
    turn = 0.5 * 5 * 9.81 * T * T
    if (!(miss > 0.9 * turn && miss < 1.1 * turn)) {
      printf "FAIL the turning section: the straight lead misses by %s m at %s s, not a 5 g turn'\''s %.1f m\n", miss, T, turn
      exit 1 } }
  END { if (!found) { print "FAIL the turning section has no 200 m/s crossing target at 1000 m"; exit 1 } }' \
  "$turning/envelope.csv" || status=1
[ $status -eq 0 ] && echo "ok: the aiming-accuracy page is what its runs make, turning section included"
exit $status
