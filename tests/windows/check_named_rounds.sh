#!/usr/bin/env bash
# Usage: check_named_rounds.sh BUILD_DIR SOURCE_DIR
# named_rounds.lua in the real Lua 5.1 interpreter (lua.exe on lua.dll,
# built from Debian's lua5.1 sources) under Wine, against the installed
# FiringSolution.dll; it must end with its closing line.
set -euo pipefail
build=$1 source_dir=$2
source "$(dirname "$0")/real_lua.bash"
installed_with_real_lua "$build"
dlls=$(dirname "$(find "$work/gunner-station" -name FiringSolution.dll | head -n 1)")
output=$(cd "$work" && wine "$lua_exe" "$(winepath -w "$source_dir/tests/windows/named_rounds.lua" 2>/dev/null)" \
  "$(winepath -w "$dlls" 2>/dev/null)" "$(winepath -w "$source_dir/data/drag-tables" 2>/dev/null)" 2>&1 | tr -d '\r') || true
if [ "$(tail -n 1 <<<"$output")" != "named rounds ok" ]; then
  echo "FAIL named rounds in FiringSolution.dll under Wine:"
  sed 's/^/  /' <<<"$output" | tail -n 20
  exit 1
fi
echo "ok: named rounds in FiringSolution.dll, in Lua 5.1 under Wine"
