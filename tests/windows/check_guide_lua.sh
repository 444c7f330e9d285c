#!/usr/bin/env bash
# Usage: check_guide_lua.sh BUILD_DIR SOURCE_DIR
# The guide's Lua lines, run as a user copies them into the host's Lua:
# the archive's files installed into a folder of their own, as a user
# unpacks them; each run of guide_runs.lua in the real Lua 5.1 interpreter
# (lua.exe on lua.dll, built from Debian's lua5.1 sources) under Wine, with
# that folder for the guide's example paths. Each must end with its
# closing line, having printed what the guide says it prints.
set -euo pipefail
build=$1 source_dir=$2
source "$(dirname "$0")/real_lua.bash"
installed_with_real_lua "$build"
folder=$(winepath -w "$work/gunner-station" 2>/dev/null)
mkdir "$work/runs"
lua5.1 "$source_dir/tests/windows/guide_runs.lua" "$work/gunner-station/LUA-API.md" "$folder" "$work/runs" >"$work/runs.txt"
status=0 runs=0
while read -r name what; do
  runs=$((runs + 1))
  output=$(cd "$work" && wine "$lua_exe" "$(winepath -w "$work/runs/$name" 2>/dev/null)" 2>&1 | tr -d '\r') || true
  if [ "$(tail -n 1 <<<"$output")" != "guide run ok" ]; then
    echo "FAIL the guide's lines ($what):"
    sed 's/^/  /' <<<"$output" | tail -n 10
    echo "  the script:"; sed 's/^/  | /' "$work/runs/$name" | grep -v '^  | *$' | tail -n 12
    status=1
  fi
done <"$work/runs.txt"
[ $runs -ge 6 ] || { echo "FAIL only $runs runs of the guide's Lua lines"; status=1; }
[ $status -eq 0 ] && echo "ok: the guide's Lua lines, $runs runs in Lua 5.1 under Wine, each as the guide says"
exit $status
