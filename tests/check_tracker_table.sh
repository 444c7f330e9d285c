#!/usr/bin/env bash
# Usage: check_tracker_table.sh TEST_PROGRAM SOURCE_DIR [--write]
# The tracker's tables in firing_solution/API.md are the ones its tests
# print, run by TEST_PROGRAM (the FiringSolution tests):
# - "How well": AimsHitTurningTargetsFromTheirSampledPositions, each
#   scenario's line a row (misses under 0.1 m in mm, others in m, two
#   significant digits);
# - "Changing manoeuvres": ShowsWhereASteadyTurnCarriedForSecondsMisses,
#   which prints its rows as they stand.
# The page's rows must be those rows. --write puts them in.
set -euo pipefail
program=$1 source_dir=$2 write=${3:-}
page=$source_dir/firing_solution/API.md
status=0

# check_table HEADER ROWS: the page's table under HEADER (to the blank line
# after it) against HEADER, its separator and ROWS.
check_table() {
  local header=$1 rows=$2 columns table current
  columns=$(awk -F'|' '{ print NF - 2 }' <<<"$header")
  table=$(printf '%s\n  |%s\n%s\n' "$header" "$(printf -- '---|%.0s' $(seq "$columns"))" "$rows")
  current=$(awk -v h="$header" '$0 == h { on = 1 } on && /^ *$/ { exit } on' "$page")
  if [ "$write" = "--write" ]; then
    awk -v h="$header" -v t="$table" '
      $0 == h { print t; skip = 1; next } skip && /^ *$/ { skip = 0 } !skip' "$page" >"$page.new" && mv "$page.new" "$page"
    echo "wrote the table under \"$header\" into $page"
  elif [ "$current" != "$table" ]; then
    echo "FAIL firing_solution/API.md's table is not what the test measures now (tests/check_tracker_table.sh PROGRAM SOURCE_DIR --write):"
    diff <(echo "$current") <(echo "$table") || true
    status=1
  else
    echo "ok: firing_solution/API.md's table under \"$header\" is the test's measurement, $(wc -l <<<"$rows") rows"
  fi
}

header='  | samples | into the turn | median miss | worst (90th percentile where positions carry an error) | a straight lead'"'"'s median miss |'
rows=$("$program" --gtest_filter=TrackerTest.AimsHitTurningTargetsFromTheirSampledPositions 2>&1 | awk '
  function shown(m) { return m < 0.1 ? sprintf("%.2g mm", 1000 * m) : sprintf("%.2g m", m) }
  match($0, /^(.*), ([0-9.]+) s into the turn: median miss ([^ ]+) m, (worst|90th percentile) ([^ ]+) m; a straight lead.s median miss ([^ ]+) m$/) {
    line = $0
    sub(/, [0-9.]+ s into the turn: .*/, "", line); name = line
    into = $0; sub(/ s into the turn:.*/, "", into); sub(/^.*, /, "", into)
    split($0, parts, "median miss "); split(parts[2], median, " m, ")
    rest = $0; sub(/^.*(worst|90th percentile) /, "", rest); split(rest, worst, " m;")
    lead = $0; sub(/^.*a straight lead.s median miss /, "", lead); sub(/ m$/, "", lead)
    printf "  | %s | %s s | %s | %s | %s |\n", name, into, shown(median[1] + 0), shown(worst[1] + 0), shown(lead + 0)
    n++ }
  END { if (n == 0) exit 1 }') || { echo "FAIL the tracker's accuracy test printed no scenario"; exit 1; }
check_table "$header" "$rows"

header='  | target | flights | aims | aim'"'"'s median miss | the straight lead'"'"'s | the steady turn from the true state'"'"'s | aim misses more than the straight lead |'
rows=$("$program" --gtest_filter=ManoeuvreTest.ShowsWhereASteadyTurnCarriedForSecondsMisses 2>&1 | grep '^  | ') ||
  { echo "FAIL the manoeuvres' test printed no row"; exit 1; }
check_table "$header" "$rows"
exit $status
