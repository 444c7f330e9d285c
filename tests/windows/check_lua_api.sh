#!/usr/bin/env bash
# Usage: check_lua_api.sh OBJDUMP LUA_STANDIN_DLL LUA_IMPORTS_DEF
# The Lua API the modules may call is one list, cmake/lua_imports.def.in:
# the import library is made from it, and the Windows suite's Lua stand-in
# must export exactly those functions, no fewer and no more.
set -euo pipefail
objdump=$1 dll=$2 def=$3
listed=$(awk '/^EXPORTS/ { on = 1; next } on && NF { print $1 }' "$def" | LC_ALL=C sort | tr '\n' ' ')
exported=$("$objdump" -p "$dll" | sed -n '/Ordinal\/Name Pointer/,/^$/p' | awk '/^\t\[/ { print $NF }' |
  LC_ALL=C sort | tr '\n' ' ')
[ "$listed" = "$exported" ] || {
  echo "FAIL the Lua stand-in exports '$exported', the list ($def) names '$listed'"; exit 1; }
echo "ok: the Lua stand-in exports the listed Lua API: $listed"
