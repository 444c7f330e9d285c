-- An example gunner's-station session outside the simulator: the stand-in
-- host library takes the simulator's place, Torvane exports a few moving
-- contacts for several frames, and the script prints what the host received.
--
-- Usage: lua5.1 cockpit_session.lua BUILD_DIR

local buildDir = arg[1] or "../build-linux"
local windows = package.config:sub(1, 1) == "\\"
local suffix = windows and ".dll" or ".so"

-- The host's cockpit library must be in the process before Torvane loads:
-- the stand-in is libCockpitBase.so on Linux, CockpitBase.dll on Windows.
local host = assert(package.loadlib(buildDir .. (windows and "/CockpitBase" or "/libCockpitBase") .. suffix,
    "luaopen_CockpitBase"))()
local Torvane = assert(package.loadlib(buildDir .. "/Torvane" .. suffix, "luaopen_Torvane"))()
local Quessar = assert(package.loadlib(buildDir .. "/Melquist" .. suffix, "luaopen_Quessar"))()
local FiringSolution = assert(package.loadlib(buildDir .. "/FiringSolution" .. suffix, "luaopen_FiringSolution"))()

local requests = host.requests()
print(("At load the host received %d handle requests: %s, %s, %s ... %s, %s"):format(
    #requests, requests[1], requests[2], requests[3], requests[#requests - 1], requests[#requests]))

local frameInterval = 0.2
Torvane.ExportInit("Torvane", frameInterval)
Torvane.setUpdateRate(frameInterval)

-- Contacts in metres and metres per second; a frame every 0.2 s. The
-- helicopter turns up at frame 2 and the truck drops out after frame 3.
local contacts = {
    { id = 101, type = 2, name = "jet",        position = { 1500, 300, -200 }, velocity = { -120, 0, 15 },  frames = { 1, 5 } },
    { id = 102, type = 7, name = "helicopter", position = { 800, 60, 400 },    velocity = { 0, 2, -30 },     frames = { 2, 5 } },
    { id = 205, type = 11, name = "truck",     position = { 300, 0, 50 },      velocity = { 10, 0, 0 },      frames = { 1, 3 } },
}

local function published(slot, field)
    return host.value("VIS_CONTACT" .. slot .. field)
end

for frame = 1, 5 do
    Torvane.start()
    for _, contact in ipairs(contacts) do
        if frame >= contact.frames[1] and frame <= contact.frames[2] then
            local p = contact.position
            Torvane.sendData(contact.id, contact.type, p[1], p[2], p[3])
        end
    end
    Torvane.finish()

    print(("\nframe %d (t = %.1f s), VISCONTACTUPDATE = %g"):format(frame, (frame - 1) * frameInterval,
        host.value("VISCONTACTUPDATE")))
    print(("  %4s %5s %4s %26s %26s"):format("slot", "id", "type", "position (m)", "velocity (m/s)"))
    for slot = 0, 49 do
        local id = published(slot, "ID")
        if id ~= -1 then
            print(("  %4d %5d %4d %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f"):format(slot, id, published(slot, "TYPE"),
                published(slot, "X"), published(slot, "Y"), published(slot, "Z"),
                published(slot, "VX"), published(slot, "VY"), published(slot, "VZ")))
        end
    end

    for _, contact in ipairs(contacts) do
        for axis = 1, 3 do
            contact.position[axis] = contact.position[axis] + contact.velocity[axis] * frameInterval
        end
    end
end
print(("\nThe host received %d parameter updates: 401 a frame."):format(host.updateCount()))

-- Aiming at the jet from the gunner's seat, with the aircraft turned 30
-- degrees about the vertical axis (world axis 2): quaternion
-- (x, y, z, w) = (0, sin 15, 0, cos 15).
local half = math.rad(30) / 2
Quessar.prepareR(0, math.sin(half), 0, math.cos(half))
local jet = contacts[1]
local p, u = jet.position, jet.velocity
local az, el, range = Quessar.calcAzAndElDirect(p[1], p[2], p[3])
print(("\nStraight at the jet:    azimuth %7.2f, elevation %7.2f (positive down), range %.1f m"):format(az, el, range))
local drag, muzzleSpeed = 0.0008, 850
az, el, range = Quessar.calcAzAndEl(p[1], p[2], p[3], u[1], u[2], u[3], 0, -0.5, 0, drag, muzzleSpeed)
print(("At the jet's lead point: azimuth %7.2f, elevation %7.2f (positive down), range %.1f m"):format(az, el, range))

-- The aim that hits, from the round's flight, with the gunner's aircraft
-- flying at 120 m/s along world axis 1.
FiringSolution.prepareR(0, math.sin(half), 0, math.cos(half))
local flightTime
az, el, range, flightTime = FiringSolution.solve(p[1], p[2], p[3], u[1], u[2], u[3], 0, -0.5, 0, drag, muzzleSpeed,
    120, 0, 0)
if az then
    print(("The aim that hits:       azimuth %7.2f, elevation %7.2f (positive down), range %.1f m, flight %.2f s"):format(
        az, el, range, flightTime))
else
    print("The jet is " .. el .. ".")
end
local none, reason = FiringSolution.solve(1000, 0, 0, 400, 0, 0, 0, 0, 0, 0.002, 500)
print(("A target receding at 400 m/s from a slow gun: %s, %s"):format(tostring(none), reason))

-- A fighter in a level 5 g turn at 250 m/s, seen only as its positions 20
-- times a second, as a script sees contacts: the tracker estimates its
-- velocity and acceleration, and aim fires where the turn takes it. The
-- same estimate without the acceleration (a straight lead) misses by tens
-- of metres.
local speed, turnRate = 250, 5 * 9.81 / 250
local radius = speed / turnRate
local function fighterAt(t)
    local angle = turnRate * t
    return 1600 - radius * math.sin(angle), 400, 300 - radius * (1 - math.cos(angle))
end
for i = 0, 40 do
    local t = i / 20
    FiringSolution.track(7, t, fighterAt(t))
end
local x, y, z, vx, vy, vz, ax, ay, az2, span = FiringSolution.predict(7, 2)
print(("\nThe tracked fighter at 2 s: speed %.1f m/s, acceleration %.1f m/s^2 (%.2f g), on %.2f s of samples"):format(
    math.sqrt(vx * vx + vy * vy + vz * vz), math.sqrt(ax * ax + ay * ay + az2 * az2),
    math.sqrt(ax * ax + ay * ay + az2 * az2) / 9.81, span))
az, el, range, flightTime = FiringSolution.aim(7, 2, 0, 0, 0, 0, -0.5, 0, drag, muzzleSpeed, 120, 0, 0)
print(("The aim at the turn:     azimuth %7.2f, elevation %7.2f (positive down), range %.1f m, flight %.2f s"):format(
    az, el, range, flightTime))
local straightAz, straightEl = FiringSolution.solve(x, y, z, vx, vy, vz, 0, -0.5, 0, drag, muzzleSpeed, 120, 0, 0)
local off = math.sqrt((straightAz - az) ^ 2 + (straightEl - el) ^ 2)
print(("A straight lead instead: azimuth %7.2f, elevation %7.2f: %.1f degrees off, about %.0f m at the target"):format(
    straightAz, straightEl, off, math.rad(off) * range))
FiringSolution.setWind(15, 0, -10)
az, el = FiringSolution.aim(7, 2, 0, 0, 0, 0, -0.5, 0, drag, muzzleSpeed, 120, 0, 0)
print(("In a wind of 18 m/s:     azimuth %7.2f, elevation %7.2f (positive down)"):format(az, el))
FiringSolution.setWind(0, 0, 0)

-- The gun's own round in real air: a 20 mm G7 shell of 102 g, its drag by
-- Mach number through the standard atmosphere, from 8 km up on a day 10 K
-- warm (docs/aiming-accuracy.md measures what a constant k misses by
-- there).
FiringSolution.setRound("20 mm", { mass = 0.102, calibre = 0.020, drag = "G7" })
FiringSolution.setAir(8000, 10)
az, el, range, flightTime = FiringSolution.aim(7, 2, 0, 0, 0, 0, -0.5, 0, "20 mm", 1030, 120, 0, 0)
print(("The 20 mm round at 8 km: azimuth %7.2f, elevation %7.2f (positive down), flight %.2f s"):format(
    az, el, flightTime))
FiringSolution.setAir(0)
