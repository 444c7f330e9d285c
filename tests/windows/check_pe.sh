#!/usr/bin/env bash
# Usage: check_pe.sh OBJDUMP DLL EXPORT
# The DLL exports EXPORT and nothing else, and imports from the Lua DLL,
# KERNEL32 and the system C runtime only.
set -eu
objdump=$1 dll=$2 export=$3
allowed='^(lua\.dll|kernel32\.dll|msvcrt\.dll)$'
table=$("$objdump" -p "$dll")
imports=$(awk '/DLL Name:/ {print $3}' <<<"$table")
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print $NF; next} on {on=0}' <<<"$table")
status=0
while read -r name; do
  if ! tr 'A-Z' 'a-z' <<<"$name" | grep -Eq "$allowed"; then
    echo "FAIL $dll imports from $name"; status=1
  fi
done <<<"$imports"
if [ "$exports" != "$export" ]; then
  printf 'FAIL %s should export only %s; it exports:\n%s\n' "$dll" "$export" "$exports"; status=1
fi
[ $status -eq 0 ] && echo "ok: $dll exports $export; imports $(tr '\n' ' ' <<<"$imports")"
exit $status
