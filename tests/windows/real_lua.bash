# Sourced by the checks that run Lua scripts in the real Lua 5.1 under
# Wine: installed_with_real_lua BUILD_DIR sets lua_exe (lua.exe on lua.dll,
# built from Debian's lua5.1 sources) and work, a folder removed on exit
# that holds the build's files installed into work/gunner-station, as a
# user unpacks them.
installed_with_real_lua() {
  local build=$1
  lua_exe=$build/real_lua/lua.exe
  [ -f "$lua_exe" ] || { echo "FAIL no real Lua for Windows in $build/real_lua: run scripts/setup windows, then build again"; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cmake --install "$build" --prefix "$work/gunner-station" >/dev/null
}
