-- Usage: lua5.1 load_installed.lua MODULE_DIR STANDIN_HOST FILE:OPEN_FUNCTION...
-- Loads every listed module from MODULE_DIR as a user's script would: the
-- host library first; a module whose file is named as its open function's
-- module with require through Lua's own cpath pattern for that folder, any
-- other (Melquist, module "Quessar") with the README's preload recipe. Then
-- checks that each works. Prints "ok".
local moduleDir, standinHost = arg[1], arg[2]
package.cpath = moduleDir .. "/?.so"

local host = assert(package.loadlib(standinHost, "luaopen_CockpitBase"))()
local loaded = {}
for i = 3, #arg do
    local file, open = arg[i]:match("^(.-):(.*)$")
    local name = open:gsub("^luaopen_", "")
    if file ~= name .. ".so" then
        package.preload[name] = assert(package.loadlib(moduleDir .. "/" .. file, open))
    end
    loaded[name] = require(name)
    assert(type(loaded[name]) == "table" and loaded[name] == _G[name], name .. " registers no table")
end
local Torvane, Quessar, FiringSolution = loaded.Torvane, loaded.Quessar, loaded.FiringSolution

-- Each bound and working: the host saw the load's requests and a frame.
assert(#host.requests() > 0, "Torvane did not register with the host")
Torvane.start()
Torvane.sendData(7, 3, 1, 2, 3)
Torvane.finish()
assert(host.value("VIS_CONTACT0ID") == 7 and host.value("VISCONTACTUPDATE") == 1, "Torvane published nothing")
Quessar.prepareR(0, 0, 0, 1)
local azimuth, elevation, range = Quessar.calcAzAndElDirect(100, 100, 0)
assert(azimuth == 0 and elevation == -45 and math.abs(range - 100 * math.sqrt(2)) < 1e-12, "Quessar is wrong")
FiringSolution.prepareR(0, 0, 0, 1)
local az, el, r, flightTime = FiringSolution.solve(1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850)
assert(math.abs(az) < 1e-9 and el < 0 and r == 1000 and flightTime > 1 and flightTime < 2, "FiringSolution is wrong")
-- Another C module's require still walks the path and fails as usual.
local found = pcall(require, "no_such_module")
assert(not found)
print("ok: every module from " .. moduleDir)
