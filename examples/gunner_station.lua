-- A gunner's-station cockpit script for the host simulator: exports the
-- contacts once a frame and aims at one of them.
--
-- Install: put Torvane.dll, Melquist.dll and FiringSolution.dll into one folder and set
-- `modules` below to it (or set a global `modules` to it before running this
-- file). Run this from a cockpit script, which the host starts once its
-- cockpit library (CockpitBase.dll) is loaded: Torvane binds to that library
-- when it is itself loaded.

local modules = modules or [[C:\path\to\gunner-station]]

local Torvane = assert(package.loadlib(modules .. [[\Torvane.dll]], "luaopen_Torvane"))()
local Quessar = assert(package.loadlib(modules .. [[\Melquist.dll]], "luaopen_Quessar"))()
local FiringSolution = assert(package.loadlib(modules .. [[\FiringSolution.dll]], "luaopen_FiringSolution"))()

local frameInterval = 0.2 -- seconds; call exportContacts exactly this often
Torvane.setUpdateRate(frameInterval)

-- contacts: an array of at most 50 { id = integer, type = integer, x, y, z = metres }.
function exportContacts(contacts)
    Torvane.start()
    for i = 1, math.min(#contacts, 50) do
        local c = contacts[i]
        Torvane.sendData(c.id, c.type, c.x, c.y, c.z)
    end
    Torvane.finish() -- writes VIS_CONTACT0ID ... VIS_CONTACT49VZ, then VISCONTACTUPDATE = 1
end

-- orientation: the aircraft's quaternion {x, y, z, w} in world axes (axis 2 up).
-- target, velocity: relative position (m) and velocity (m/s), world axes.
-- sightOffset: the sight's offset in body axes (m). Returns azimuth and
-- elevation in degrees (elevation positive downward) and the range in metres.
function aimAt(orientation, target, velocity, sightOffset, dragCoefficient, muzzleSpeed)
    Quessar.prepareR(orientation[1], orientation[2], orientation[3], orientation[4])
    return Quessar.calcAzAndEl(target[1], target[2], target[3], velocity[1], velocity[2], velocity[3],
        sightOffset[1], sightOffset[2], sightOffset[3], dragCoefficient, muzzleSpeed)
end

-- The aim that hits: as aimAt, with the aircraft's own velocity (m/s, world
-- axes) as well. Returns azimuth, elevation (degrees, positive downward),
-- range (m) and the round's flight time (s); or nil and the reason
-- ("out of reach", "bad input"), when the sight may fall back on aimAt.
function aimToHit(orientation, target, velocity, ownVelocity, sightOffset, dragCoefficient, muzzleSpeed)
    FiringSolution.prepareR(orientation[1], orientation[2], orientation[3], orientation[4])
    return FiringSolution.solve(target[1], target[2], target[3], velocity[1], velocity[2], velocity[3],
        sightOffset[1], sightOffset[2], sightOffset[3], dragCoefficient, muzzleSpeed,
        ownVelocity[1], ownVelocity[2], ownVelocity[3])
end

-- Once a frame: each contact tracked from the position the script sees at
-- its clock `time` (s), and aimed at with the aim that hits, from the
-- aircraft at `ownPosition` (m) moving at `ownVelocity` (m/s), world axes.
-- Returns aims[id] = { azimuth, elevation, range, flightTime }, or
-- { nil, reason } ("out of reach", "bad input", "no orientation", or "no
-- track" where the contact's position could not be tracked). A contact
-- that stops being seen is forgotten here; a track not fed for 2 s starts
-- afresh anyway.
local tracked = {}
function trackAndAim(time, contacts, orientation, ownPosition, ownVelocity, sightOffset, dragCoefficient,
                     muzzleSpeed)
    FiringSolution.prepareR(orientation[1], orientation[2], orientation[3], orientation[4])
    local aims, seen = {}, {}
    for i = 1, #contacts do
        local c = contacts[i]
        seen[c.id] = true
        FiringSolution.track(c.id, time, c.x, c.y, c.z)
        aims[c.id] = { FiringSolution.aim(c.id, time, ownPosition[1], ownPosition[2], ownPosition[3],
            sightOffset[1], sightOffset[2], sightOffset[3], dragCoefficient, muzzleSpeed,
            ownVelocity[1], ownVelocity[2], ownVelocity[3]) }
    end
    for id in pairs(tracked) do
        if not seen[id] then
            FiringSolution.forget(id)
        end
    end
    tracked = seen
    return aims
end
