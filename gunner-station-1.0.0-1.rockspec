-- LuaRocks: `luarocks make` builds the modules with CMake's preset "rock"
-- (CMakePresets.json) and installs Torvane.so, Melquist.so (module
-- "Quessar") and FiringSolution.so into the tree's Lua 5.1 module folder.
rockspec_format = "3.0"
package = "gunner-station"
version = "1.0.0-1"
source = {
   url = "git+file://./",
   tag = "v1.0.0",
}
description = {
   summary = "Native Lua 5.1 modules for a gunner's station: contact exporter, aiming calculator and firing solution",
   detailed = [[
Torvane exports up to 50 contacts a frame, with their velocities, into the
host's cockpit parameters through the host's cockpit library. Melquist
registers the module "Quessar": azimuth, elevation and range to a target,
straight or at a lead point under quadratic drag and gravity.
FiringSolution aims where the round, under drag and gravity at once and
through the wind, meets a target flying straight or turning, from a moving
shooter, and gives the flight time; it tracks targets from their sampled
positions and aims at a track's estimate.
]],
   license = "Proprietary",
}
dependencies = {
   "lua ~> 5.1",
}
build = {
   type = "command",
   build_command = [[cmake --preset rock "-DCMAKE_INSTALL_PREFIX=$(PREFIX)" "-DGUNNER_LUA_MODULE_DIR=$(LIBDIR)" && cmake --build --preset rock]],
   install_command = [[cmake --install build-rock]],
}
