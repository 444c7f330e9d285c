#!/usr/bin/env bash
# Usage: check_tools.sh FIT_DRAG SIGHT_ENVELOPE MELQUIST FIRING_SOLUTION
# The two commands as a user runs them: fit_drag's result and its one-line
# errors with status 2; a small envelope run's files and a known case.
set -euo pipefail
fit=$1 envelope=$2 module=$3 firing_solution=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A table made with k = 0.0008 1/m and v0 = 850 m/s.
awk 'BEGIN { print "range_m,time_s"; for (r = 200; r <= 2000; r += 200) printf "%d,%.12f\n", r, (exp(0.0008 * r) - 1) / (0.0008 * 850) }' >"$work/table.csv"
last=$("$fit" --muzzle-speed 850 "$work/table.csv" | tail -n 1)
awk -v line="$last" 'BEGIN { split(line, f, " "); k = f[3] + 0
  exit !(f[1] == "k" && f[4] == "1/m" && (k - 0.0008) / 0.0008 < 1e-6 && (0.0008 - k) / 0.0008 < 1e-6) }' ||
  { echo "FAIL fit-drag's last line: '$last'"; status=1; }

bad() { # name contents expected-message
  printf '%b' "$2" >"$work/$1.csv"
  local out err code=0
  out=$("$fit" --muzzle-speed 850 "$work/$1.csv" 2>"$work/err") || code=$?
  err=$(cat "$work/err")
  if [ $code -ne 2 ] || [ -n "$out" ] || [ "$(wc -l <"$work/err")" -ne 1 ] || [[ $err != *"$3"* ]]; then
    echo "FAIL fit-drag on $1: status $code, stdout '$out', stderr '$err' (wanted '$3')"; status=1
  fi
}
bad missing_column 'range_m\n100\n200\n' 'row 1: missing column time_s'
bad not_a_number 'range_m,time_s\n100,0.12\n200,x\n' 'row 3: time_s'
bad not_increasing 'range_m,time_s\n100,0.12\n100,0.13\n' 'row 3: range_m 100 does not increase'
bad negative_time 'range_m,time_s\n100,0.12\n200,-1\n' 'row 3: time_s -1 is negative'
bad one_row 'range_m,time_s\n100,0.12\n' 'fewer than two rows'

# A target standing still at 300 m: the lead solution misses by far less than 1 m.
out=$("$envelope" --module "$module" --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 --ranges 300:300:100 --speeds 0 --aspects 0 \
      --out "$work/envelope")
header=$(head -n 1 "$work/envelope/envelope.csv")
expected=range_m,target_speed_mps,aspect_deg,azimuth_deg,elevation_deg,true_azimuth_deg,true_elevation_deg,error_mrad,miss_m,flight_time_s,solve_azimuth_deg,solve_elevation_deg,solve_miss_m,solve_flight_time_s
[ "$header" = "$expected" ] || { echo "FAIL envelope.csv header: $header"; status=1; }
[ "$(wc -l <"$work/envelope/envelope.csv")" -eq 2 ] || { echo "FAIL envelope.csv should hold one case"; status=1; }
# Both modules' misses: the lead solution's below 0.1 m, solve's below 1 cm
# with its flight time that of the reference's closest approach.
awk -F, 'NR == 2 { exit !($1 == 300 && $9 < 0.1 && $8 != "nan" && $13 < 0.01 && ($14 - $10) ^ 2 < 1e-6) }' \
  "$work/envelope/envelope.csv" ||
  { echo "FAIL the standing target at 300 m: $(sed -n 2p "$work/envelope/envelope.csv")"; status=1; }
verdicts="calcAzAndEl: miss below 1 m for every speed and aspect up to 300 m
FiringSolution.solve: miss below 1 m for every speed and aspect up to 300 m"
[ "$(tail -n 2 <<<"$out")" = "$verdicts" ] || { echo "FAIL envelope's last lines: $(tail -n 2 <<<"$out")"; status=1; }
[ "$(head -c 4 "$work/envelope/envelope.png" | tail -c 3)" = PNG ] || { echo "FAIL no envelope.png"; status=1; }
[ $status -eq 0 ] && echo "ok: fit-drag and sight-envelope"
exit $status
