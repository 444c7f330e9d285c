#!/usr/bin/env bash
# Usage: check_install.sh SOURCE_DIR BUILD_DIR STANDIN_HOST FILE:OPEN_FUNCTION...
# cmake --install puts exactly the listed modules into PREFIX/lib/lua/5.1,
# the folder that Lua 5.1's default package.cpath names under /usr/local;
# the rockspec's `luarocks make` builds them alone and installs them into
# a tree. Both are then loaded with require and the README's preload
# recipe, and carry the project's version.
set -euo pipefail
source_dir=$1 build=$2 standin=$3
shift 3
modules=("$@")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
expected=$(for m in "${modules[@]}"; do echo "./lib/lua/5.1/${m%%:*}"; done | LC_ALL=C sort | tr '\n' ' ')
[ "$installed" = "$expected" ] || { echo "FAIL installed '$installed', expected '$expected'"; exit 1; }
lua5.1 -e 'assert(package.cpath:find("/usr/local/lib/lua/5.1/?.so", 1, true), package.cpath)'
lua5.1 "$here/load_installed.lua" "$prefix/lib/lua/5.1" "$source_dir/README.md" "$standin" "${modules[@]}"

# The rockspec, from a copy of the sources (the files git tracks and those
# it would add, as they are in the work tree), so the source tree stays clean.
mkdir "$work/src"
(cd "$source_dir" &&
   { git ls-files -z --cached --others --exclude-standard 2>/dev/null ||
     find . -path ./build\* -prune -o -type f -print0; } |
   while IFS= read -r -d '' file; do if [ -f "$file" ]; then printf '%s\0' "$file"; fi; done |
   xargs -0 cp --parents -t "$work/src")
(cd "$work/src" && luarocks --lua-version 5.1 --tree "$work/tree" make gunner-station-*.rockspec \
    >"$work/luarocks.log" 2>&1) || { cat "$work/luarocks.log"; echo "FAIL luarocks make"; exit 1; }
# The tree on Lua's paths as the README says, `luarocks path`; the rock
# builds the modules alone.
(eval "$(luarocks --lua-version 5.1 --tree "$work/tree" path)" &&
   lua5.1 "$here/load_installed.lua" "$work/tree/lib/lua/5.1" "$source_dir/README.md" "$standin" "${modules[@]}")
[ ! -e "$work/src/build-rock/sight_tuning" ] || { echo "FAIL the rock builds the sight tools"; exit 1; }
