#!/usr/bin/env bash
# Usage: check_platform_figures.sh BUILD_DIR SOURCE_DIR
# The figures README.md and docs/reliability.md give for how far the DLLs'
# results are from Linux's are the ones the Windows suite's Platforms test
# prints now: run it under Wine, read its line, and find each figure in
# both pages' sentences (line breaks read as spaces).
set -euo pipefail
build=$1 source_dir=$2
line=$(cd "$build" && wine ./windows_suite.exe --gtest_filter='Platforms.*' 2>&1 | tr -d '\r' |
  grep '^calcAzAndEl: .* calls differ from Linux') ||
  { echo "FAIL the Platforms test printed no figures"; exit 1; }
read -r qd qn qu sd sn su < <(sed -E 's/^calcAzAndEl: ([0-9]+) of ([0-9]+) calls differ from Linux, by at most ([0-9]+) ulp; solve: ([0-9]+) of ([0-9]+) answers, by at most ([0-9]+) ulp$/\1 \2 \3 \4 \5 \6/' <<<"$line")
[ -n "$su" ] || { echo "FAIL cannot read the figures in: $line"; exit 1; }
flat() { tr '\n' ' ' <"$1" | tr -s ' '; }
status=0
expect() { # page text
  grep -qF -- "$2" <(flat "$source_dir/$1") ||
    { echo "FAIL $1 does not say '$2' (the suite prints: $line)"; status=1; }
}
# The call count as the pages write it, with thousands separated (1,000).
n=$(sed -E ':a;s/^([0-9]+)([0-9]{3})/\1,\2/;ta' <<<"$qn")
expect README.md "over $n random \`calcAzAndEl\` calls $qd differ, by at most $qu ulp"
expect README.md "$sd of the $sn answers differing by at most $su ulp"
expect docs/reliability.md "Measured: $qd of the $n \`calcAzAndEl\` results differ, by at most $qu ulp"
expect docs/reliability.md "and $sd of its $sn answers differ, by at most $su ulp"
[ $status -eq 0 ] && echo "ok: the pages give the suite's figures: $line"
exit $status
