-- Usage: lua5.1 load_installed.lua MODULE_DIR STANDIN_HOST
-- Loads both modules from MODULE_DIR as a user's script would: the host
-- library first, Torvane with require through Lua's own cpath pattern for
-- that folder, Quessar with the README's preload recipe. Prints "ok".
local moduleDir, standinHost = arg[1], arg[2]
package.cpath = moduleDir .. "/?.so"

local host = assert(package.loadlib(standinHost, "luaopen_CockpitBase"))()
local Torvane = require "Torvane"
package.preload.Quessar = assert(package.loadlib(moduleDir .. "/Melquist.so", "luaopen_Quessar"))
local Quessar = require "Quessar"

-- Both bound and working: the host saw the load's requests and a frame.
assert(#host.requests() == 402, "Torvane did not register with the host")
Torvane.start()
Torvane.sendData(7, 3, 1, 2, 3)
Torvane.finish()
assert(host.value("VIS_CONTACT0ID") == 7 and host.value("VISCONTACTUPDATE") == 1, "Torvane published nothing")
Quessar.prepareR(0, 0, 0, 1)
local azimuth, elevation, range = Quessar.calcAzAndElDirect(100, 100, 0)
assert(azimuth == 0 and elevation == -45 and math.abs(range - 100 * math.sqrt(2)) < 1e-12, "Quessar is wrong")
-- Another C module's require still walks the path and fails as usual.
local found = pcall(require, "no_such_module")
assert(not found)
print("ok: Torvane and Quessar from " .. moduleDir)
