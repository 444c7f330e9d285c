#!/usr/bin/env bash
# Usage: check_lua_dll_name.sh SOURCE_DIR OBJDUMP DLL:OPEN_FUNCTION...
# A second Windows build, configured for a host whose Lua DLL is named
# lua51.dll: every module DLL then imports the Lua API from lua51.dll, and
# nothing from lua.dll.
set -euo pipefail
source_dir=$1 objdump=$2
shift 2
# The build is the windows-lua51 preset's, in its own folder.
"$source_dir/scripts/build" windows-lua51 || { echo "FAIL the build for lua51.dll"; exit 1; }
root=$source_dir
source "$source_dir/scripts/presets.bash"
work=$(preset_folder windows-lua51)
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
