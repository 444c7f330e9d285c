#!/usr/bin/env bash
# Usage: check_tools.sh FIT_DRAG SIGHT_ENVELOPE MELQUIST FIRING_SOLUTION
# The two commands as a user runs them: fit_drag's result, its warning on
# residuals the rounding does not explain, its one-line errors with status
# 2; a small envelope run's files and a known case; the habits both follow
# (--help, --name=value, usage errors 2, runtime failures 1, whole files).
set -euo pipefail
fit=$1 envelope=$2 quessar=$3 firing_solution=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A table made with k = 0.0008 1/m and v0 = 850 m/s.
awk 'BEGIN { print "range_m,time_s"; for (r = 200; r <= 2000; r += 200) printf "%d,%.12f\n", r, (exp(0.0008 * r) - 1) / (0.0008 * 850) }' >"$work/table.csv"
last=$("$fit" --muzzle-speed 850 "$work/table.csv" | tail -n 1)
awk -v line="$last" 'BEGIN { split(line, f, " "); k = f[3] + 0
  exit !(f[1] == "k" && f[4] == "1/m" && (k - 0.0008) / 0.0008 < 1e-6 && (0.0008 - k) / 0.0008 < 1e-6) }' ||
  { echo "FAIL fit-drag's last line: '$last'"; status=1; }

# A round's form factor on a table with the header mach,cd, printed last
# (the unit tests recover known form factors from the reference's flight);
# bad round options are usage errors.
printf 'mach,cd\n0,0.2\n1,0.4\n3,0.3\n' >"$work/own.csv"
last=$("$fit" --muzzle-speed 850 "$work/table.csv" --drag "$work/own.csv" --mass 0.1 --calibre 0.02 --altitude 3000 | tail -n 1)
[[ $last == "formFactor = "* ]] || { echo "FAIL fit-drag --drag's last line: '$last'"; status=1; }
for args in "--drag G9 --mass 0.1 --calibre 0.02" "--drag G7 --calibre 0.02" "--drag G7 --mass 0 --calibre 0.02" \
  "--drag G7 --mass 0.1 --calibre 0.02 --altitude 40000" "--mass 0.1"; do
  code=0; "$fit" --muzzle-speed 850 $args "$work/table.csv" >/dev/null 2>&1 || code=$?
  [ $code -eq 2 ] || [ $code -eq 1 ] || { echo "FAIL fit-drag $args: status $code"; status=1; }
done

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
bad negative_time 'range_m,time_s\n100,0.12\n200,-1\n' 'row 3: time_s -1 is not above 0'
bad zero_times 'range_m,time_s\n100,0\n200,0\n' 'row 2: time_s 0 is not above 0'
bad falling_times 'range_m,time_s\n100,0.3\n200,0.25\n' 'row 3: time_s 0.25 does not increase'
bad faster_than_v0 'range_m,time_s\n100,0.1\n200,0.2\n' 'row 2: time_s 0.1 is shorter than range_m / v0'
bad trailing_text 'range_m,time_s\r\n100,0.12\r\n200,0.25 s\r\n' "row 3: time_s '0.25 s' is not a number"
bad one_row 'range_m,time_s\n100,0.12\n' 'fewer than two rows'

# A table rounded to the millisecond fits without a warning; one made with
# linear drag, or at another muzzle speed, fits with a warning on stderr.
fit_warns() { # name v0 awk-time-expression expect-warning
  awk "BEGIN { print \"range_m,time_s\"; for (r = 200; r <= 2000; r += 200) printf \"%d,%.3f\\n\", r, $3 }" >"$work/$1.csv"
  local code=0
  "$fit" --muzzle-speed "$2" "$work/$1.csv" >"$work/out" 2>"$work/err" || code=$?
  local warned=no
  grep -q 'warning: residuals' "$work/err" && warned=yes
  if [ $code -ne 0 ] || [ $warned != "$4" ] || ! grep -q '^rms residual = ' "$work/out"; then
    echo "FAIL fit-drag on $1: status $code, warned $warned (wanted $4): $(cat "$work/err")"; status=1
  fi
}
fit_warns quadratic 850 '(exp(0.0008 * r) - 1) / (0.0008 * 850)' no
fit_warns linear 850 '-log(1 - 0.2 * r / 850) / 0.2' yes
fit_warns other_speed 850 '(exp(0.0008 * r) - 1) / (0.0008 * 700)' yes

# Every printed figure against a computation of its own, on a table no k
# fits exactly (linear drag): each row's fitted time and residual (the
# table's time less the fitted one) from the k printed, and the RMS and
# largest residual of those.
"$fit" --muzzle-speed 850 "$work/linear.csv" >"$work/out" 2>/dev/null
awk 'NR == 1 { next }
  $1 == "k" { k = $3 + 0; next }
  $1 == "rms" { rms = $4 + 0; largest = $8 + 0; next }
  { r[++n] = $1; t[n] = $2; fit[n] = $3; res[n] = $4 }
  END {
    for (i = 1; i <= n; ++i) {
      f = (exp(k * r[i]) - 1) / (k * 850)
      if ((fit[i] - f) ^ 2 > 1e-10 || (res[i] - (t[i] - f)) ^ 2 > 1e-10 * (1 + res[i] ^ 2)) bad = 1
      sq += (t[i] - f) ^ 2; a = t[i] - f; if (a < 0) a = -a; if (a > big) big = a }
    if (n < 10 || ((rms - sqrt(sq / n)) / rms) ^ 2 > 1e-4 || ((largest - big) / big) ^ 2 > 1e-4) bad = 1
    exit bad }' "$work/out" || { echo "FAIL the figures fit-drag prints: $(cat "$work/out")"; status=1; }

# Habits: --help on stdout with status 0; --name=value; usage errors name
# the argument with status 2; a file that cannot be read or output that
# cannot be written, status 1 with the reason.
expect() { # name wanted-status stderr-pattern command...
  local name=$1 wanted=$2 pattern=$3 code=0
  shift 3
  "$@" >"$work/out" 2>"$work/err" || code=$?
  if [ $code -ne "$wanted" ] || { [ -n "$pattern" ] && ! grep -q -- "$pattern" "$work/err"; }; then
    echo "FAIL $name: status $code (wanted $wanted), stderr '$(cat "$work/err")' (wanted '$pattern')"; status=1
  fi
}
for tool in "$fit" "$envelope"; do
  for help in --help -h; do
    code=0
    out=$("$tool" "$help" 2>"$work/err") || code=$?
    [ $code -eq 0 ] && [[ $out == usage:* ]] && [ ! -s "$work/err" ] ||
      { echo "FAIL $(basename "$tool") $help: status $code, stdout '${out:0:40}'"; status=1; }
  done
done
expect fit_equals 0 '' "$fit" --muzzle-speed=850 "$work/quadratic.csv"
expect fit_unknown 2 "unknown option '--speed'" "$fit" --speed 850 "$work/quadratic.csv"
expect fit_no_value 2 "option '--muzzle-speed' wants a value" "$fit" --muzzle-speed
expect fit_bad_speed 2 "muzzle-speed 'fast' is not a number" "$fit" --muzzle-speed fast "$work/quadratic.csv"
expect fit_no_table 2 'no TABLE.csv given' "$fit" --muzzle-speed 850
expect fit_missing_file 1 "cannot read $work/nothing.csv: No such file or directory" "$fit" --muzzle-speed 850 "$work/nothing.csv"
expect fit_full_stdout 1 'cannot write standard output' sh -c '"$1" --muzzle-speed 850 "$2" >/dev/full' sh "$fit" "$work/quadratic.csv"
# Decimal numbers only, finite; each option once; help and the version
# wherever they stand.
expect fit_hex_speed 2 "muzzle-speed '0x352' is not a decimal number" "$fit" --muzzle-speed 0x352 "$work/quadratic.csv"
expect fit_infinite_speed 2 "muzzle-speed 'inf' is not a finite number" "$fit" --muzzle-speed inf "$work/quadratic.csv"
expect fit_twice 2 "option '--muzzle-speed' is given more than once" "$fit" --muzzle-speed 850 --muzzle-speed=900 \
  "$work/quadratic.csv"
version=$(sed -n 's/^project(GunnerStation VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
for tool in "$fit" "$envelope"; do
  name=$(basename "$tool" | tr _ -)
  out=$("$tool" --bogus --version 2>&1) && [ "$out" = "$name $version" ] ||
    { echo "FAIL $name --version: '$out', wanted '$name $version'"; status=1; }
  out=$("$tool" --bogus 1 -h 2>&1) && [[ $out == usage:* ]] ||
    { echo "FAIL $name --bogus 1 -h: '${out:0:60}'"; status=1; }
done
# The warning says which of the rounding's limits the residuals pass.
"$fit" --muzzle-speed 850 "$work/linear.csv" >/dev/null 2>"$work/err"
grep -q 'the largest, .* s (row [0-9]*), is over the rounding step 0.001 s' "$work/err" &&
  grep -q 'the rms, .* s, is over half the rounding step, 0.0005 s' "$work/err" ||
  { echo "FAIL fit-drag's warning names no limit: $(cat "$work/err")"; status=1; }

# A target standing still at 300 m: the lead solution misses by far less than 1 m.
out=$("$envelope" --quessar "$quessar" --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 --ranges 300:300:100 --speeds 0 --aspects 0 \
      --out "$work/envelope")
header=$(head -n 1 "$work/envelope/envelope.csv")
expected=range_m,target_speed_mps,aspect_deg,azimuth_deg,elevation_deg,true_azimuth_deg,true_elevation_deg,error_mrad,miss_m,flight_time_s,solve_azimuth_deg,solve_elevation_deg,solve_miss_m,solve_flight_time_s,miss_up_m,miss_ahead_m,straight_solve_miss_m,straight_solve_flight_time_s
[ "$header" = "$expected" ] || { echo "FAIL envelope.csv header: $header"; status=1; }
[ "$(wc -l <"$work/envelope/envelope.csv")" -eq 2 ] || { echo "FAIL envelope.csv should hold one case"; status=1; }
# The checks read the CSV's columns by name: `named` maps each to its field.
named='NR == 1 { for (i = 1; i <= NF; ++i) at[$i] = i; next }'
# Both modules' misses: the lead solution's below 0.1 m, solve's below 1 cm
# with its flight time that of the reference's closest approach; and that
# flight time the one the module itself gives, asked again in Lua.
awk -F, "$named"' NR == 2 { exit !($at["range_m"] == 300 && $at["miss_m"] < 0.1 && $at["error_mrad"] != "nan" &&
    $at["solve_miss_m"] < 0.01 && ($at["solve_flight_time_s"] - $at["flight_time_s"]) ^ 2 < 1e-6) }' \
  "$work/envelope/envelope.csv" ||
  { echo "FAIL the standing target at 300 m: $(sed -n 2p "$work/envelope/envelope.csv")"; status=1; }

verdicts="calcAzAndEl: miss below 1 m for every speed and aspect up to 300 m
FiringSolution.solve: miss below 1 m for every speed and aspect up to 300 m"
[ "$(tail -n 2 <<<"$out")" = "$verdicts" ] || { echo "FAIL envelope's last lines: $(tail -n 2 <<<"$out")"; status=1; }
[ "$(head -c 4 "$work/envelope/envelope.png" | tail -c 3)" = PNG ] || { echo "FAIL no envelope.png"; status=1; }
# A named round: solve and the reference fly a G7 round from 5 km up, and
# a table of its own from a file; solve's misses below 1 cm, calcAzAndEl's
# aim given the k of the muzzle's air and speed (in the figure's title).
printf 'mach,cd\n0.5,0.16\n0.9,0.18\n1.0,0.33\n1.2,0.38\n2.0,0.30\n4.0,0.22\n' >"$work/shell.csv"
for drag in G7 "$work/shell.csv"; do
  "$envelope" --quessar "$quessar" --firing-solution "$firing_solution" --drag "$drag" --mass 0.102 --calibre 0.02 \
    --form-factor 1.1 --altitude 5000 --temperature-offset 10 --muzzle-speed 1030 --ranges 500:2000:750 --speeds 0,200 \
    --aspects 90 --out "$work/round" >/dev/null
  awk -F, "$named"' NR > 1 { ++n; if (!($at["solve_miss_m"] < 0.01)) bad = 1 } END { exit bad || n != 6 }' \
    "$work/round/envelope.csv" || { echo "FAIL the round $drag: $(cat "$work/round/envelope.csv")"; status=1; }
done
for args in "--drag 0.0008 --mass 0.1" "--drag G9 --mass 0.1 --calibre 0.02" "--drag G7 --calibre 0.02" \
  "--drag G7 --mass 0.1 --calibre 0.02 --altitude 31000" "--drag G7 --mass 0.1 --calibre 0.02 --form-factor 0"; do
  code=0
  "$envelope" --quessar "$quessar" --firing-solution "$firing_solution" $args --muzzle-speed 850 --out "$work/no" \
    >/dev/null 2>&1 || code=$?
  [ $code -eq 2 ] || { echo "FAIL sight-envelope $args: status $code"; status=1; }
done

# A grid that stops at its end; the standing target once; the aspect on
# world axis 3 and the height on axis 2; every column its quantity and unit.
envelope_csv() { # dir, then options
  local dir=$1; shift
  "$envelope" --quessar "$quessar" --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 \
    --out "$dir" "$@" >/dev/null
}
envelope_csv "$work/grid" --ranges 200:900:350 --speeds 0,150 --aspects 0,90,180
ranges=$(awk -F, "$named"' { print $at["range_m"] + 0 }' "$work/grid/envelope.csv" | sort -n -u | tr '\n' ' ')
[ "$ranges" = "200 550 900 " ] || { echo "FAIL the grid's ranges: $ranges"; status=1; }
[ "$(awk -F, "$named"' $at["target_speed_mps"] == 0' "$work/grid/envelope.csv" | wc -l)" -eq 3 ] ||
  { echo "FAIL the standing target should appear once a range"; status=1; }
envelope_csv "$work/grid2" --ranges 200:1000:400 --speeds 0 --aspects 0
[ "$(awk -F, "$named"' { print $at["range_m"] + 0 }' "$work/grid2/envelope.csv" | tr '\n' ' ')" = "200 600 1000 " ] ||
  { echo "FAIL 200:1000:400 should end at 1000"; status=1; }
# Crossing toward world axis 3: both aims lead toward it (azimuth > 0); the
# round's flight time is about range over its mean speed (s, not ms); the
# error is the angle between the two aims (mrad); the miss's parts are no
# longer than the miss.
awk -F, "$named"' $at["target_speed_mps"] == 150 && $at["aspect_deg"] == 90 {
    d2r = 3.14159265358979 / 180; az1 = $at["azimuth_deg"]; el1 = $at["elevation_deg"]
    az2 = $at["true_azimuth_deg"]; el2 = $at["true_elevation_deg"]; t = $at["flight_time_s"]; r = $at["range_m"]
    ax = cos(el1 * d2r) * cos(az1 * d2r); ay = -sin(el1 * d2r); az = cos(el1 * d2r) * sin(az1 * d2r)
    bx = cos(el2 * d2r) * cos(az2 * d2r); by = -sin(el2 * d2r); bz = cos(el2 * d2r) * sin(az2 * d2r)
    c = ax * bx + ay * by + az * bz; if (c > 1) c = 1
    angle = atan2(sqrt(1 - c * c), c) * 1000
    if (!(az1 > 0 && $at["solve_azimuth_deg"] > 0 && t > r / 850 && t < 3 * r / 850 &&
          ($at["solve_flight_time_s"] - t) ^ 2 < (0.05 * t) ^ 2 &&
          (angle - $at["error_mrad"]) ^ 2 < 0.01 + 1e-4 * $at["error_mrad"] ^ 2 &&
          $at["miss_up_m"] ^ 2 + $at["miss_ahead_m"] ^ 2 <= $at["miss_m"] ^ 2 * 1.000001 + 1e-8)) bad = 1 }
  END { exit bad }' "$work/grid/envelope.csv" ||
  { echo "FAIL a crossing case's columns: $(awk -F, '$2 == 150 && $3 == 90' "$work/grid/envelope.csv")"; status=1; }
# solve's columns are what the module itself gives, asked again in Lua: a
# target crossing at 150 m/s 900 m out, where calcAzAndEl's round meets it
# at another time.
asked=$(lua5.1 -e "local F = assert(package.loadlib('$firing_solution', 'luaopen_FiringSolution'))()
  F.prepareR(0, 0, 0, 1)
  local a, e, r, t = F.solve(900, 0, 0, 150 * math.cos(math.pi / 2), 0, 150, 0, 0, 0, 0.0008, 850)
  print(string.format('%.6f %.6f %.6f', a, e, t))")
written=$(awk -F, "$named"' $at["range_m"] == 900 && $at["target_speed_mps"] == 150 && $at["aspect_deg"] == 90 {
  print $at["solve_azimuth_deg"], $at["solve_elevation_deg"], $at["solve_flight_time_s"] }' "$work/grid/envelope.csv")
[ "$asked" = "$written" ] || { echo "FAIL solve's columns $written, where solve gives $asked"; status=1; }
# The aspect in degrees: receding and approaching targets stay on the line
# of sight, so both modules aim straight along it (azimuth 0).
awk -F, "$named"' ($at["aspect_deg"] == 0 || $at["aspect_deg"] == 180) &&
    !($at["azimuth_deg"] == 0 && $at["solve_azimuth_deg"] == 0) { bad = 1 } END { exit bad }' \
  "$work/grid/envelope.csv" || { echo "FAIL a target on the line of sight aimed off it"; status=1; }
# The same grid on one worker and on three: the same CSV byte for byte.
envelope_csv "$work/jobs1" --ranges 200:900:350 --speeds 0,150 --aspects 0,90,180 --jobs 1
envelope_csv "$work/jobs3" --ranges 200:900:350 --speeds 0,150 --aspects 0,90,180 --jobs 3
cmp -s "$work/jobs1/envelope.csv" "$work/jobs3/envelope.csv" && cmp -s "$work/jobs1/envelope.csv" "$work/grid/envelope.csv" ||
  { echo "FAIL --jobs changes the envelope"; status=1; }
envelope_csv "$work/high" --ranges 1000:1000:100 --speeds 0 --aspects 0 --height 500
awk -F, "$named"' NR == 2 { exit !($at["elevation_deg"] < -20 && $at["true_elevation_deg"] < -20 &&
    $at["solve_elevation_deg"] < -20 && $at["solve_miss_m"] < 0.01) }' "$work/high/envelope.csv" ||
  { echo "FAIL a target 500 m up should be aimed at above: $(sed -n 2p "$work/high/envelope.csv")"; status=1; }
# A target 1 km down and 1 m off the vertical: the reference finds its true
# solution (it once had none within 0.1 degrees of the vertical) and solve
# meets it.
envelope_csv "$work/down" --ranges 1:1:1 --speeds 0 --aspects 0 --height -1000
awk -F, "$named"' NR == 2 { exit !($at["true_elevation_deg"] != "nan" && $at["true_elevation_deg"] > 89.9 &&
    $at["solve_miss_m"] < 0.01 && $at["solve_flight_time_s"] > 1.776 && $at["solve_flight_time_s"] < 1.778) }' \
  "$work/down/envelope.csv" || { echo "FAIL a target 1 km below, 1 m off the vertical: $(sed -n 2p "$work/down/envelope.csv")"; status=1; }
# --turn 5: a crossing target in a level 5 g turn at 1 km, judged by the
# columns' names. solve with the acceleration hits it; without it (a
# straight lead) misses by the turn's a T^2 / 2 at its flight time T,
# within a tenth (a turn read in m/s^2 would miss by a tenth of that); and
# the turn's own verdict is printed.
out=$("$envelope" --quessar "$quessar" --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 \
      --ranges 1000:1000:100 --speeds 200 --aspects 90 --turn 5 --out "$work/turn")
awk -F, "$named"'
  NR == 2 { T = $at["straight_solve_flight_time_s"]; turn = 0.5 * 5 * 9.81 * T * T
            exit !($at["solve_miss_m"] < 0.01 && $at["straight_solve_miss_m"] > 0.9 * turn &&
                   $at["straight_solve_miss_m"] < 1.1 * turn && T > 0 && $at["miss_m"] > 5) }' "$work/turn/envelope.csv" ||
  { echo "FAIL --turn 5: $(cat "$work/turn/envelope.csv")"; status=1; }
[ "$(tail -n 1 <<<"$out")" = "FiringSolution.solve without the acceleration: miss below 1 m for every speed and aspect: at no range asked (from 1000 m)" ] ||
  { echo "FAIL --turn 5's verdicts: $(tail -n 3 <<<"$out")"; status=1; }
# Sub-metre ranges print as they are.
out=$("$envelope" --quessar "$quessar" --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 \
      --ranges 0.5:0.5:1 --speeds 0 --aspects 0 --out "$work/short")
[ "$(tail -n 1 <<<"$out")" = "FiringSolution.solve: miss below 1 m for every speed and aspect up to 0.5 m" ] &&
  grep -q '^ *0.5 ' <<<"$out" || { echo "FAIL a range of 0.5 m: $out"; status=1; }
# The verdicts follow --tolerance.
out=$("$envelope" --quessar "$quessar" --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 \
      --ranges 300:300:100 --speeds 0 --aspects 0 --tolerance 0.001 --out "$work/tol")
[ "$(tail -n 2 <<<"$out" | head -n 1)" = "calcAzAndEl: miss below 0.001 m for every speed and aspect: at no range asked (from 300 m)" ] ||
  { echo "FAIL --tolerance 0.001: $(tail -n 2 <<<"$out")"; status=1; }
leftovers=$(cd "$work/envelope" && ls | grep -v -x -e envelope.csv -e envelope.png || true)
[ -z "$leftovers" ] || { echo "FAIL the envelope run left behind: $leftovers"; status=1; }
envelope_run() { "$envelope" --quessar "$quessar" --firing-solution "$firing_solution" --drag 0.0008 "$@"; }
expect envelope_no_drag 2 "--drag K is missing" "$envelope" --quessar "$quessar" --firing-solution "$firing_solution"
expect envelope_no_speed 2 "--muzzle-speed V is missing" envelope_run --out "$work/e2"
expect envelope_fast_gun 2 "at most 5000" envelope_run --muzzle-speed 1e9 --out "$work/e2"
expect envelope_empty_out 2 "--out DIR is empty" envelope_run --muzzle-speed 850 --out ""
expect envelope_negative_speed 2 "speeds -50" envelope_run --muzzle-speed 850 --speeds=-50 --out "$work/e2"
expect envelope_turn 2 "turn 25 is outside 0 to 20" envelope_run --muzzle-speed 850 --turn 25 --out "$work/e2"
expect envelope_aspect 2 "aspects 400" envelope_run --muzzle-speed 850 --aspects 400 --out "$work/e2"
expect envelope_grid_bound 2 "cases, more than" envelope_run --muzzle-speed 850 --ranges 1:100000:1 --speeds 0,1,2 --out "$work/e2"
# Counted as the run makes them: 10,001 ranges of one standing and nine moving cases.
expect envelope_grid_count 2 "the grid has 100010 cases" envelope_run --muzzle-speed 850 --ranges 1:10001:1 --out "$work/e2"
expect envelope_tolerance 2 "tolerance" envelope_run --muzzle-speed 850 --tolerance 0 --out "$work/e2"
expect envelope_unknown 2 "unknown option '--drgs'" envelope_run --muzzle-speed 850 --drgs 1
expect envelope_twice 2 "option '--speeds' is given more than once" envelope_run --muzzle-speed 850 --speeds 0 \
  --speeds 50 --out "$work/e2"
expect envelope_listed_twice 2 "speeds lists 50 more than once" envelope_run --muzzle-speed 850 --speeds 50,50 \
  --out "$work/e2"
expect envelope_hex 2 "drag '0x1p-10' is not a decimal number" "$envelope" --quessar "$quessar" \
  --firing-solution "$firing_solution" --drag 0x1p-10 --muzzle-speed 850
# A grid too large is counted as a whole number.
expect envelope_grid_million 2 "the grid has 1000000 cases" envelope_run --muzzle-speed 850 --ranges 1:100000:1 \
  --speeds 0,1,2,3,4,5,6,7,8,9 --aspects 0 --out "$work/e2"
# TO is in the grid, where the steps do not land on it.
envelope_run --muzzle-speed 850 --ranges 200:1000:300 --speeds 0 --aspects 0 --out "$work/uneven" >/dev/null
[ "$(cut -d, -f1 "$work/uneven/envelope.csv" | tail -n +2 | tr '\n' ' ')" = "200.000 500.000 800.000 1000.000 " ] ||
  { echo "FAIL --ranges 200:1000:300: $(cut -d, -f1 "$work/uneven/envelope.csv" | tr '\n' ' ')"; status=1; }
# An --out that cannot be written: the file and the reason, before any case
# is run (nothing on standard output, where the table would come first).
expect envelope_unwritable 1 "cannot write /proc/envelope.csv: " envelope_run --muzzle-speed 850 --out /proc
[ ! -s "$work/out" ] && ! grep -q partial "$work/err" ||
  { echo "FAIL an unwritable --out: stdout '$(head -c 80 "$work/out")', stderr '$(cat "$work/err")'"; status=1; }
expect envelope_full_stdout 1 'cannot write standard output' sh -c '"$@" >/dev/full' sh "$envelope" --quessar "$quessar" \
  --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 --ranges 300:300:100 --speeds 0 --aspects 0 --out "$work/e3"
# A failed plot replaces nothing: the older files stay, no partial one is left.
mkdir -p "$work/e4" && echo old >"$work/e4/envelope.csv" && echo old >"$work/e4/envelope.png"
expect envelope_no_gnuplot 1 'cannot run gnuplot' env PATH=/nonexistent "$envelope" --quessar "$quessar" \
  --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 --ranges 300:300:100 --speeds 0 --aspects 0 --out "$work/e4"
[ "$(cat "$work/e4/envelope.csv" "$work/e4/envelope.png")" = "old
old" ] && [ "$(ls "$work/e4" | wc -l)" -eq 2 ] || { echo "FAIL a failed plot changed $work/e4: $(ls "$work/e4")"; status=1; }
# A gnuplot that fails: a message and exit 1, the older files kept; and a
# folder the failed run made is not left behind.
mkdir -p "$work/bin"
printf '#!/bin/sh\ncat >/dev/null\necho "line 2: unknown or ambiguous terminal type" >&2\nexit 1\n' >"$work/bin/gnuplot"
chmod +x "$work/bin/gnuplot"
expect envelope_gnuplot_fails 1 'gnuplot failed to draw the figure: line 2: unknown or ambiguous terminal type$' \
  env PATH="$work/bin:$PATH" "$envelope" --quessar "$quessar" \
  --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 --ranges 300:300:100 --speeds 0 --aspects 0 --out "$work/e4"
[ "$(ls "$work/e4" | wc -l)" -eq 2 ] || { echo "FAIL a failing gnuplot left $(ls "$work/e4")"; status=1; }
expect envelope_new_folder 1 'gnuplot failed to draw' env PATH="$work/bin:$PATH" "$envelope" --quessar "$quessar" \
  --firing-solution "$firing_solution" --drag 0.0008 --muzzle-speed 850 --ranges 300:300:100 --speeds 0 --aspects 0 --out "$work/e5/new"
[ ! -e "$work/e5/new" ] || { echo "FAIL a failed run left its new folder behind"; status=1; }
# Interrupted while the figure is drawn (a gnuplot that takes its time):
# the older files stay and no temporary file is left.
printf '#!/bin/sh\ncat >/dev/null\nexec sleep 5\n' >"$work/bin/gnuplot"
code=0
env PATH="$work/bin:$PATH" "$envelope" --quessar "$quessar" --firing-solution "$firing_solution" --drag 0.0008 \
  --muzzle-speed 850 --ranges 300:300:100 --speeds 0 --aspects 0 --out "$work/e4" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do ls "$work/e4" | grep -q partial && break; sleep 0.05; done
kill -INT $pid
wait $pid || code=$?
[ $code -eq 130 ] && [ "$(cat "$work/e4/envelope.csv" "$work/e4/envelope.png")" = "old
old" ] && [ "$(ls "$work/e4" | wc -l)" -eq 2 ] ||
  { echo "FAIL interrupted while drawing: status $code, left $(ls "$work/e4")"; status=1; }
pkill -f "$work/bin/gnuplot" 2>/dev/null || true
[ $status -eq 0 ] && echo "ok: fit-drag and sight-envelope"
exit $status
