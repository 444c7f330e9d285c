#!/usr/bin/env bash
# Usage: check_lua_dll_name.sh SOURCE_DIR OBJDUMP DLL:OPEN_FUNCTION...
# A second Windows build, configured for a host whose Lua DLL is named
# lua51.dll: every module DLL then imports the Lua API from lua51.dll, and
# nothing from lua.dll.
set -euo pipefail
source_dir=$1 objdump=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The build is the windows-lua51 preset's, in a folder of its own.
if ! { cmake -S "$source_dir" --preset windows-lua51 -B "$work" &&
       cmake --build "$work" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"; } >"$work.log" 2>&1; then
  tail -n 40 "$work.log"; rm -f "$work.log"
  echo "FAIL the build for lua51.dll"; exit 1
fi
rm -f "$work.log"
status=0
for pair in "$@"; do
  dll=$work/${pair%%:*}
  imports=$("$objdump" -p "$dll" | awk '/DLL Name:/ {print tolower($3)}' | tr '\n' ' ')
  case " $imports " in
    *" lua51.dll "*) ;;
    *) echo "FAIL ${pair%%:*} does not import from lua51.dll: $imports"; status=1 ;;
  esac
  case " $imports " in
    *" lua.dll "*) echo "FAIL ${pair%%:*} still imports from lua.dll: $imports"; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "ok: built for lua51.dll, every module imports from it"
exit $status
