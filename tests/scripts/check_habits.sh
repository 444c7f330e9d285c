#!/usr/bin/env bash
# Usage: check_habits.sh SOURCE_DIR
# Every script that checks its own arguments answers -h and --help with
# its usage on stdout and exit 0, and a wrong argument with its name on
# stderr and exit 2, before it builds or installs anything.
set -uo pipefail
root=$1
status=0
fail() { echo "FAIL $*"; status=1; }

# script, then an argument it refuses
for row in "scripts/run-example:extra" "scripts/run-tests:extra" "scripts/build-sanitize:extra" \
           "scripts/build-windows:extra" "scripts/fuzz:0" "scripts/fuzz:ten" "scripts/setup:bogus" \
           "scripts/build:only-one" "bench/run:--slow"; do
  script=${row%%:*} wrong=${row#*:}
  for flag in -h --help; do
    out=$("$root/$script" "$flag" 2>/dev/null); rc=$?
    [ $rc -eq 0 ] || fail "$script $flag exits $rc"
    grep -q "^Usage: $script" <<<"$out" || fail "$script $flag prints no usage line"
  done
  err=$("$root/$script" "$wrong" 2>&1 >/dev/null); rc=$?
  [ $rc -eq 2 ] || fail "$script $wrong exits $rc, not 2"
  grep -qF -- "$wrong" <<<"$err" || fail "$script $wrong: the message does not name the argument: $err"
done
[ $status -eq 0 ] && echo "every script answers --help and refuses a wrong argument"
exit $status
