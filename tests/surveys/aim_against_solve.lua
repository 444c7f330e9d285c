-- A survey of aim against solve, frame by frame: a target of one kind of
-- manoeuvre (steady turn, reversing its pull every 1 to 3 s, a turn whose
-- plane rolls at 30 to 90 degrees a second, or a speed that decays), moved
-- by small steps of its own law, sampled at 60 Hz (exactly, or with
-- Gaussian noise), tracked and aimed at from a moving shooter; each frame's
-- aim is compared with solve on predict's estimate (within 1 ms of flight
-- time, or both nil). Prints the frames, the answers and the differences.
--   lua5.1 tests/surveys/aim_against_solve.lua SEED KIND CASES K V0 [NOISE [SIGMA [FRAMES]]]
-- KIND is steady, reverse, roll or decel; FIRING_SOLUTION_DIR is where
-- FiringSolution.so is (build-tests by default); SHOW=1 prints the first
-- differing frames.
package.cpath = (os.getenv("FIRING_SOLUTION_DIR") or "build-tests") .. "/?.so;" .. package.cpath
local FS = require("FiringSolution")
FS.prepareR(0, 0, 0, 1)
local seed, kind, cases = tonumber(arg[1]), arg[2], tonumber(arg[3])
-- K is a number, or a standard drag and an altitude, as G7@5000: a 20 mm
-- round of 0.1 kg with that drag, named, in the air at that altitude.
local k, v0 = tonumber(arg[4]), tonumber(arg[5])
if not k then
    local drag, altitude = arg[4]:match("^(G[17])@(%d+)$")
    assert(FS.setRound("survey round", { mass = 0.1, calibre = 0.02, drag = drag }))
    assert(FS.setAir(tonumber(altitude)))
    k = "survey round"
end
local noise, sigma, frames = tonumber(arg[6]) or 0, tonumber(arg[7]), tonumber(arg[8]) or 600
math.randomseed(seed)
local function rnd(a, b) return a + (b - a) * math.random() end
local function gauss() return math.sqrt(-2 * math.log(1 - math.random())) * math.cos(2 * math.pi * math.random()) end
local function cross(a, b) return { a[2] * b[3] - a[3] * b[2], a[3] * b[1] - a[1] * b[3], a[1] * b[2] - a[2] * b[1] } end
local function len(a) return math.sqrt(a[1] ^ 2 + a[2] ^ 2 + a[3] ^ 2) end
local function unit(a) local l = len(a); return { a[1] / l, a[2] / l, a[3] / l } end
local counted, answered, differ, earlierOpened = 0, 0, 0, 0
for c = 1, cases do
    local range = rnd(1000, 8000)
    local bearing, climb = rnd(0, 2 * math.pi), rnd(-0.3, 0.6)
    local p = { range * math.cos(bearing) * math.cos(climb), range * math.sin(climb), range * math.sin(bearing) * math.cos(climb) }
    local speed = rnd(120, 450)
    local heading = rnd(0, 2 * math.pi)
    local v = { speed * math.cos(heading), rnd(-0.2, 0.2) * speed, speed * math.sin(heading) }
    local load = rnd(3, 9) * 9.81
    local period = rnd(1, 3)
    local rollRate = rnd(30, 90) * math.pi / 180 * (math.random() < 0.5 and -1 or 1)
    local tau = rnd(5, 40)
    local sign, t, nextFlip, rollAngle = 1, 0, period, 0
    local shooterV = { rnd(-150, 150), rnd(-30, 30), rnd(-150, 150) }
    local function accel()
        if kind == "decel" then
            local u = unit(v)
            return { -u[1] * len(v) / tau, -u[2] * len(v) / tau, -u[3] * len(v) / tau }
        end
        local u = unit(v)
        local up = { 0, 1, 0 }
        local d = u[2]
        local n = unit({ -d * u[1], 1 - d * u[2], -d * u[3] })
        local b = cross(u, n)
        local angle = kind == "roll" and rollAngle or 0
        local s = kind == "reverse" and sign or 1
        local a = {}
        for i = 1, 3 do a[i] = s * load * (math.cos(angle) * n[i] + math.sin(angle) * b[i]) end
        return a
    end
    local dt = 1 / 600
    local id = 1000 + c
    FS.forget(id)
    for f = 0, frames do
        local time = f / 60
        while t < time - 1e-12 do
            local a = accel()
            for i = 1, 3 do p[i] = p[i] + v[i] * dt + 0.5 * a[i] * dt * dt; v[i] = v[i] + a[i] * dt end
            if kind ~= "decel" then
                local s = len(v); local u = unit(v)
                for i = 1, 3 do v[i] = u[i] * speed end
            end
            t = t + dt
            rollAngle = rollAngle + rollRate * dt
            if kind == "reverse" and t >= nextFlip then sign = -sign; nextFlip = nextFlip + period end
        end
        local sx, sy, sz = shooterV[1] * time, shooterV[2] * time, shooterV[3] * time
        local x, y, z = p[1], p[2], p[3]
        if noise > 0 then x, y, z = x + noise * gauss(), y + noise * gauss(), z + noise * gauss() end
        FS.track(id, time, x, y, z, sigma)
        local _, _, _, T = FS.aim(id, time, sx, sy, sz, 0, 0, 0, k, v0, shooterV[1], shooterV[2], shooterV[3])
        local ex, ey, ez, evx, evy, evz, eax, eay, eaz = FS.predict(id, time)
        local _, _, _, T2 = FS.solve(ex - sx, ey - sy, ez - sz, evx, evy, evz, 0, 0, 0, k, v0,
            shooterV[1], shooterV[2], shooterV[3], eax, eay, eaz)
        counted = counted + 1
        if T2 then answered = answered + 1 end
        if (T == nil) ~= (T2 == nil) or (T and math.abs(T - T2) > 1e-3) then
            differ = differ + 1
            if T and T2 and T2 < T then earlierOpened = earlierOpened + 1 end
            if os.getenv("SHOW") and differ <= 5 then
                print(("case %d frame %d aim %s solve %s"):format(c, f, tostring(T), tostring(T2)))
            end
        end
    end
end
print(("%s seed %d k %s v0 %g noise %g sigma %s: %d frames, %d answered, %d differ (%d with solve earlier)"):format(
    kind, seed, arg[4], v0, noise, tostring(sigma), counted, answered, differ, earlierOpened))
