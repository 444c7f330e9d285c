#!/usr/bin/env bash
# Usage: check_habits.sh SOURCE_DIR
# Every script that checks its own arguments answers -h and --help, in any
# position, with its usage on stdout and exit 0, --version with its name
# and the project's version, and a wrong argument, or one too many, with
# its name on stderr and exit 2, before it builds or installs anything.
set -uo pipefail
root=$1
status=0
version=$(sed -n 's/^project(GunnerStation VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "FAIL no version in CMakeLists.txt's project()"; exit 1; }
fail() { echo "FAIL $*"; status=1; }

# script, then an argument it refuses
for row in "scripts/run-example:extra" "scripts/run-tests:extra" \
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
  # Help after another argument, even a wrong one, and the version.
  out=$("$root/$script" "$wrong" --help 2>/dev/null); rc=$?
  [ $rc -eq 0 ] && grep -q "^Usage: $script" <<<"$out" || fail "$script $wrong --help exits $rc: $out"
  out=$("$root/$script" "$wrong" --version 2>/dev/null); rc=$?
  [ $rc -eq 0 ] && [ "$out" = "$(basename "$script") $version" ] ||
    fail "$script --version exits $rc: '$out', wanted '$(basename "$script") $version'"
done
# The accuracy page's maker: help and the version anywhere, a second
# folder refused.
out=$("$root/sight_tuning/make-accuracy-doc" x --version 2>/dev/null); rc=$?
[ $rc -eq 0 ] && [ "$out" = "make-accuracy-doc $version" ] || fail "make-accuracy-doc --version exits $rc: '$out'"
out=$("$root/sight_tuning/make-accuracy-doc" x --help 2>/dev/null); rc=$?
[ $rc -eq 0 ] && grep -q "^Usage: sight_tuning/make-accuracy-doc" <<<"$out" || fail "make-accuracy-doc --help exits $rc"
err=$("$root/sight_tuning/make-accuracy-doc" a b 2>&1 >/dev/null); rc=$?
[ $rc -eq 2 ] && grep -qF "'b'" <<<"$err" || fail "make-accuracy-doc a b exits $rc: $err"
# script, then arguments it would take, then one too many
# (a scratch folder for the build, should one be made by mistake)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for row in "scripts/build:linux-tests:extra" "scripts/fuzz:10:extra" "bench/run:--quick:extra"; do
  IFS=: read -r script right extra <<<"$row"
  # shellcheck disable=SC2086
  err=$("$root/$script" $right "$extra" 2>&1 >/dev/null); rc=$?
  [ $rc -eq 2 ] || fail "$script $right $extra exits $rc, not 2"
  grep -qF -- "$extra" <<<"$err" || fail "$script $right $extra: the message does not name '$extra': $err"
done
# Every recipe has a folder of its own: the presets' folders differ from
# each other and from the plain builds' (build, build-windows-plain).
dirs=$(grep -o '"binaryDir": *"[^"]*"' "$root/CMakePresets.json" | sed 's/.*"\${sourceDir}\/\([^"]*\)"/\1/')
[ "$(printf '%s\n' $dirs build build-windows-plain | sort | uniq -d)" = "" ] ||
  fail "two recipes share a folder: $(printf '%s\n' $dirs build build-windows-plain | sort | uniq -d)"
# scripts/build configures afresh a folder made with another generator than
# CMAKE_GENERATOR asks for (cmake and the set-up stubbed: only the folder's
# state matters), in a copy of the scripts and presets, whose folders are
# the copy's.
mkdir -p "$scratch/bin" "$scratch/copy/build-linux"
cp -r "$root/scripts" "$root/CMakePresets.json" "$scratch/copy/"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake" && chmod +x "$scratch/bin/cmake"
printf '#!/bin/sh\nexit 0\n' >"$scratch/copy/scripts/setup"
made=$scratch/copy/build-linux
printf 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles\n' >"$made/CMakeCache.txt"
PATH="$scratch/bin:$PATH" CMAKE_GENERATOR=Ninja "$scratch/copy/scripts/build" linux >/dev/null 2>&1
[ ! -e "$made/CMakeCache.txt" ] || fail "scripts/build kept a folder made with another generator"
printf 'CMAKE_GENERATOR:INTERNAL=Ninja\n' >"$made/CMakeCache.txt"
PATH="$scratch/bin:$PATH" CMAKE_GENERATOR=Ninja "$scratch/copy/scripts/build" linux >/dev/null 2>&1
[ -e "$made/CMakeCache.txt" ] || fail "scripts/build started afresh a folder made with the generator asked for"
[ $status -eq 0 ] && echo "every script answers --help and refuses a wrong argument and one too many"
exit $status
