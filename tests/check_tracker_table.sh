#!/usr/bin/env bash
# Usage: check_tracker_table.sh TEST_PROGRAM SOURCE_DIR [--write]
# The table "How well" of firing_solution/API.md is the one the tracker's
# accuracy test prints: TEST_PROGRAM (the FiringSolution tests) runs
# AimsHitTurningTargetsFromTheirSampledPositions, each scenario's line
# becomes a row (misses under 0.1 m in mm, others in m, two significant
# digits), and the page's rows must be those rows. --write puts them in.
set -euo pipefail
program=$1 source_dir=$2 write=${3:-}
page=$source_dir/firing_solution/API.md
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
table=$(printf '%s\n  |---|---|---|---|---|\n%s\n' "$header" "$rows")
# The page's table: from its header to the blank line after it.
current=$(awk -v h="$header" '$0 == h { on = 1 } on && /^ *$/ { exit } on' "$page")
if [ "$write" = "--write" ]; then
  awk -v h="$header" -v t="$table" '
    $0 == h { print t; skip = 1; next } skip && /^ *$/ { skip = 0 } !skip' "$page" >"$page.new" && mv "$page.new" "$page"
  echo "wrote the table into $page"
  exit 0
fi
if [ "$current" != "$table" ]; then
  echo "FAIL firing_solution/API.md's table is not what the test measures now (tests/check_tracker_table.sh PROGRAM SOURCE_DIR --write):"
  diff <(echo "$current") <(echo "$table") || true
  exit 1
fi
echo "ok: firing_solution/API.md's accuracy table is the test's measurement, $(wc -l <<<"$rows") scenarios"
