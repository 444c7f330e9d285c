#!/usr/bin/env bash
# Usage: check_lua_dll_name.sh SOURCE_DIR OBJDUMP DLL:OPEN_FUNCTION...
# The Lua DLL every module DLL imports from is the one its build says:
# lua.dll for the README's plain build (no preset; the configure command
# as the README writes it, with -DGUNNER_BUILD_TESTS=OFF for the DLLs
# alone, in a folder of its own), and lua51.dll for the windows-lua51
# preset's (LUA_DLL_NAME=lua51.dll). Each imports from that DLL and from
# no other Lua DLL; and each build, of the DLLs alone, makes nothing else
# (no stand-in host).
set -euo pipefail
source_dir=$1 objdump=$2
shift 2
status=0
# imports_only FOLDER NAME OTHER: every module DLL in FOLDER imports from
# NAME, and nothing from OTHER.
imports_only() {
  local folder=$1 name=$2 other=$3 pair dll imports
  for pair in "${modules[@]}"; do
    dll=$folder/${pair%%:*}
    imports=$("$objdump" -p "$dll" | awk '/DLL Name:/ {print tolower($3)}' | tr '\n' ' ')
    case " $imports " in
      *" $name "*) ;;
      *) echo "FAIL ${pair%%:*} ($folder) does not import from $name: $imports"; status=1 ;;
    esac
    case " $imports " in
      *" $other "*) echo "FAIL ${pair%%:*} ($folder) imports from $other: $imports"; status=1 ;;
    esac
  done
}
modules=("$@")
# A build of the DLLs alone holds the module DLLs and no other.
dlls_alone() { # folder
  local found expected
  found=$(cd "$1" && ls *.dll 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
  expected=$(for pair in "${modules[@]}"; do echo "${pair%%:*}"; done | LC_ALL=C sort | tr '\n' ' ')
  [ "$found" = "$expected" ] || { echo "FAIL $1 holds $found, not the module DLLs alone ($expected)"; status=1; }
}

# The plain build, configured by the README's own line.
plain=$(grep -o 'cmake -S \. -B build-windows-plain [^`]*' "$source_dir/README.md" | head -n 1)
[ -n "$plain" ] || { echo "FAIL the README gives no plain Windows build"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -r -a configure <<<"${plain/build-windows-plain/$work/plain}"
if (cd "$source_dir" && "${configure[@]}" -DGUNNER_BUILD_TESTS=OFF >"$work/configure.log" 2>&1) &&
   cmake --build "$work/plain" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >"$work/build.log" 2>&1; then
  imports_only "$work/plain" lua.dll lua51.dll
  dlls_alone "$work/plain"
else
  tail -n 20 "$work/configure.log" "$work/build.log" 2>/dev/null
  echo "FAIL the README's plain Windows build: $plain"; status=1
fi

# The build is the windows-lua51 preset's, in its own folder.
"$source_dir/scripts/build" windows-lua51 || { echo "FAIL the build for lua51.dll"; exit 1; }
root=$source_dir
source "$source_dir/scripts/presets.bash"
imports_only "$(preset_folder windows-lua51)" lua51.dll lua.dll
dlls_alone "$(preset_folder windows-lua51)"
[ $status -eq 0 ] && echo "ok: the plain build imports from lua.dll, the lua51.dll build from lua51.dll, every module"
exit $status
