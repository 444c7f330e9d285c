-- Usage: lua5.1 load_installed.lua MODULE_DIR README STANDIN_HOST FILE:OPEN_FUNCTION...
-- Loads every listed module from MODULE_DIR as a user's script would: the
-- host library first; a module whose file is named as its open function's
-- module with require, any other (Melquist, module "Quessar") with the
-- README's preload recipe, run as the README writes it; both through
-- package.cpath as the environment sets it (LUA_CPATH), or else Lua's own
-- pattern for MODULE_DIR. Then checks that each works, and carries its
-- version. Prints "ok".
local moduleDir, readme, standinHost = arg[1], arg[2], arg[3]
if not os.getenv("LUA_CPATH") then
    package.cpath = moduleDir .. "/?.so"
end
-- The README's recipe: the Lua block that sets package.preload.Quessar.
local recipe
for block in assert(io.open(readme)):read("*a"):gmatch("```lua\n(.-)```") do
    if block:find("package.preload.Quessar", 1, true) then
        recipe = block
    end
end
assert(recipe, "the README gives no preload recipe for Quessar")
local version = assert(io.open((readme:gsub("README.md$", "CMakeLists.txt")))):read("*a")
    :match("project%(GunnerStation VERSION ([%d.]+)")

local host = assert(package.loadlib(standinHost, "luaopen_CockpitBase"))()
local loaded = {}
for i = 4, #arg do
    local file, open = arg[i]:match("^(.-):(.*)$")
    local name = open:gsub("^luaopen_", "")
    if file ~= name .. ".so" then
        assert(name == "Quessar" and file == "Melquist.so", "no recipe for " .. file)
        loaded[name] = assert(loadstring(recipe:gsub("local Quessar = ", "return ")))()
    else
        loaded[name] = require(name)
    end
    assert(type(loaded[name]) == "table" and loaded[name] == _G[name], name .. " registers no table")
    assert(loaded[name]._VERSION == version, name .. "._VERSION is " .. tostring(loaded[name]._VERSION))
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
