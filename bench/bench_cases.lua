-- The benchmark loops, each doing `n` units of work the way a cockpit
-- script would: one frame of 50 moving contacts, or one aiming call.
-- Torvane, Floor, Quessar, FloorAiming, PureExporter, PureAiming and
-- FiringSolution are set by the benchmark program.
local ids, types, xs, ys, zs = {}, {}, {}, {}, {}
for i = 1, 50 do
    ids[i], types[i] = 1000 + i, i % 7
    xs[i], ys[i], zs[i] = 100 * i, 50 + i, -20 * i
end

local frame = 0
local function framesThrough(exporter)
    local start, sendData, finish = exporter.start, exporter.sendData, exporter.finish
    return function(n)
        for _ = 1, n do
            frame = frame + 1
            local d = frame * 0.5
            start()
            for i = 1, 50 do
                sendData(ids[i], types[i], xs[i] + d, ys[i], zs[i] - d)
            end
            finish()
        end
    end
end

-- The results are used, so that no engine can drop the work.
local function callsOf(f, ...)
    local a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11 = ...
    return function(n)
        local sum = 0
        for _ = 1, n do
            local azimuth, elevation, range = f(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11)
            sum = sum + azimuth + elevation + range
        end
        benchmarkSink = sum
    end
end

local half = math.rad(30) / 2
Quessar.prepareR(0, math.sin(half), 0, math.cos(half))
PureAiming.prepareR(0, math.sin(half), 0, math.cos(half))
local lead = { 1404, 300, -188, -120, 0, 15, 0, -0.5, 0, 0.0008, 850 }
local direct = { 1404, 300, -188 }

-- FiringSolution.solve over two grids of engagements. The benchmark grid:
-- three guns, ranges to 4 km, standing, receding, crossing and approaching
-- targets to 300 m/s, level and 500 m up, from a standing and a moving
-- shooter. Some are out of reach (the heavy gun at long range): they count
-- too.
FiringSolution.prepareR(0, math.sin(half), 0, math.cos(half))
local benchmarkGrid = {}
for _, gun in ipairs({ { 0.0008, 850 }, { 0.0003, 1030 }, { 0.002, 600 } }) do
    for _, range in ipairs({ 200, 500, 1000, 1500, 2000, 3000, 4000 }) do
        for _, height in ipairs({ 0, 500 }) do
            for _, speed in ipairs({ 0, 150, 300 }) do
                for _, aspect in ipairs(speed == 0 and { 0 } or { 0, 90, 180 }) do
                    for _, shooter in ipairs({ 0, 200 }) do
                        local a = math.rad(aspect)
                        benchmarkGrid[#benchmarkGrid + 1] = { range, height, 0, speed * math.cos(a), 0,
                            speed * math.sin(a), 0, 0, 0, gun[1], gun[2], shooter, 0, 0 }
                    end
                end
            end
        end
    end
end

-- Where a round fired at (v1, v2, v3) is after t seconds under drag k: fixed
-- RK4 steps, to place the long grid's targets (not an oracle).
local function roundAt(k, v1, v2, v3, t)
    local x1, x2, x3 = 0, 0, 0
    local steps = math.ceil(t / 0.01)
    local h = t / steps
    local function rate(a1, a2, a3)
        local s = math.sqrt(a1 * a1 + a2 * a2 + a3 * a3)
        return -k * s * a1, -k * s * a2 - 9.81, -k * s * a3
    end
    for _ = 1, steps do
        local a1, a2, a3 = rate(v1, v2, v3)
        local b1, b2, b3 = rate(v1 + h / 2 * a1, v2 + h / 2 * a2, v3 + h / 2 * a3)
        local c1, c2, c3 = rate(v1 + h / 2 * b1, v2 + h / 2 * b2, v3 + h / 2 * b3)
        local d1, d2, d3 = rate(v1 + h * c1, v2 + h * c2, v3 + h * c3)
        x1 = x1 + h * (v1 + h / 6 * (a1 + b1 + c1))
        x2 = x2 + h * (v2 + h / 6 * (a2 + b2 + c2))
        x3 = x3 + h * (v3 + h / 6 * (a3 + b3 + c3))
        v1, v2, v3 = v1 + h / 6 * (a1 + 2 * b1 + 2 * c1 + d1), v2 + h / 6 * (a2 + 2 * b2 + 2 * c2 + d2),
            v3 + h / 6 * (a3 + 2 * b3 + 2 * c3 + d3)
    end
    return x1, x2, x3
end

-- The long grid: flights of 20 to 29.5 s with no drag or little (k = 0 to
-- 2e-4), up and down, at standing and crossing targets, from a standing
-- and a moving shooter; each target put where a shot then is.
-- Placing them takes a while (several billion instructions in PUC Lua), so
-- they are placed only when the grids are timed: prepareSolveGrids().
local longGrid = {}
local function placeLongGrid()
    for _, k in ipairs({ 0, 5e-5, 1e-4, 2e-4 }) do
        for _, v0 in ipairs({ 400, 850 }) do
            for _, elevation in ipairs({ -20, 5, 30 }) do
                for _, t in ipairs({ 20, 25, 29.5 }) do
                    for _, speed in ipairs({ 0, 150 }) do
                        for _, shooter in ipairs({ 0, 200 }) do
                            local e = math.rad(elevation)
                            local x1, x2, x3 = roundAt(k, shooter + v0 * math.cos(e), v0 * math.sin(e), 0, t)
                            longGrid[#longGrid + 1] = { x1, x2, x3 - speed * t, 0, 0, speed, 0, 0, 0, k, v0, shooter, 0, 0 }
                        end
                    end
                end
            end
        end
    end
end

-- The benchmark grid's targets in a 5 g turn: a level turn across the
-- velocity, or a climb from rest for the standing ones.
local turn = 5 * 9.81
local turningGrid = {}
for i, c in ipairs(benchmarkGrid) do
    local speed = math.sqrt(c[4] * c[4] + c[6] * c[6])
    local t = { unpack(c) }
    if speed > 0 then
        t[15], t[16], t[17] = -turn * c[6] / speed, 0, turn * c[4] / speed
    else
        t[15], t[16], t[17] = 0, turn, 0
    end
    turningGrid[i] = t
end

-- The same turning targets tracked from their exact positions at 60 Hz:
-- aim's cases. Each case feeds its track (the case's id, dropped first, so
-- that every run starts with no track and no last aim) the second before
-- its frames, whose positions it computes beforehand; then each call is a
-- frame: the next sample, and aim.
local framesTimed = 50
local function turningTargetAt(c, t)
    local speed = math.sqrt(c[4] * c[4] + c[6] * c[6])
    if speed == 0 then
        return c[1], c[2] + 0.5 * turn * t * t, c[3]
    end
    local w = turn / speed
    local along, across = speed * math.sin(w * t) / w, speed * (1 - math.cos(w * t)) / w
    local u1, u3 = c[4] / speed, c[6] / speed
    return c[1] + along * u1 - across * u3, c[2], c[3] + along * u3 + across * u1
end
local frameOf, samplesOf = {}, {}
local function feedTrack(i, c)
    FiringSolution.forget(i)
    for s = -60, 0 do
        local x, y, z = turningTargetAt(c, s / 60)
        FiringSolution.track(i, s / 60, x, y, z)
    end
    local samples = {}
    for f = 1, framesTimed do
        samples[f] = { f / 60, turningTargetAt(c, f / 60) }
    end
    frameOf[i], samplesOf[i] = 0, samples
end
-- A frame is the next sample, fed before the frame is timed (track has a
-- figure of its own), and then the aim, timed.
local function trackFrame(c, i)
    local frame = frameOf[i] % framesTimed + 1
    frameOf[i] = frame
    local s = samplesOf[i][frame]
    FiringSolution.track(i, s[1], s[2], s[3], s[4])
end
local function aimFrame(c, i)
    local t = samplesOf[i][frameOf[i]][1]
    return FiringSolution.aim(i, t, 0, 0, 0, c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14])
end

local function solveOf(c)
    return FiringSolution.solve(c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14],
        c[15], c[16], c[17])
end

-- Named rounds: the benchmark grid's three guns as rounds (a 20 mm G7
-- round of 102 g at 850 m/s, a 30 mm G7 round of 360 g at 1030 m/s, a
-- 12.7 mm G1 round of 46 g at 600 m/s), each from 0, 5, 10 and 15 km; and
-- the same cases given the k of each round's muzzle air and speed, a
-- number, which flies the constant law. Each call sets its case's air
-- first, both laws alike.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") or "."
local function dragRows(name)
    local rows = {}
    for line in assert(io.open(here .. "/../data/drag-tables/" .. name .. ".csv")):lines() do
        local m, cd = line:match("^([%d.]+),([%d.]+)$")
        if m then rows[#rows + 1] = { tonumber(m), tonumber(cd) } end
    end
    return rows
end
local function coefficientAt(rows, m)
    if m <= rows[1][1] then return rows[1][2] end
    for i = 2, #rows do
        if m < rows[i][1] then
            local a, b = rows[i - 1], rows[i]
            return a[2] + (b[2] - a[2]) * (m - a[1]) / (b[1] - a[1])
        end
    end
    return rows[#rows][2]
end
local function standardAir(h)
    local g0, R, T, p = 9.80665, 287.05287
    if h < 11000 then
        T = 288.15 - 0.0065 * h
        p = 101325 * (T / 288.15) ^ (g0 / (R * 0.0065))
    else
        T = 216.65
        p = 22632.06 * math.exp(-g0 * (h - 11000) / (R * 216.65))
    end
    return p / (R * T), math.sqrt(1.4 * R * T)
end
local rounds = {
    { name = "20 mm G7", mass = 0.102, calibre = 0.020, drag = "G7", v0 = 850 },
    { name = "30 mm G7", mass = 0.36, calibre = 0.030, drag = "G7", v0 = 1030 },
    { name = "12.7 mm G1", mass = 0.046, calibre = 0.0127, drag = "G1", v0 = 600 },
}
local roundGrid, roundKGrid, roundTurningGrid = {}, {}, {}
do
    local tables = { G1 = dragRows("G1"), G7 = dragRows("G7") }
    for _, r in ipairs(rounds) do
        assert(FiringSolution.setRound(r.name, { mass = r.mass, calibre = r.calibre, drag = r.drag }))
    end
    local perGun = #benchmarkGrid / #rounds
    for _, altitude in ipairs({ 0, 5000, 10000, 15000 }) do
        for i, c in ipairs(benchmarkGrid) do
            local r = rounds[math.floor((i - 1) / perGun) + 1]
            local density, sound = standardAir(altitude)
            local k = density * coefficientAt(tables[r.drag], r.v0 / sound) * math.pi * r.calibre ^ 2 / (8 * r.mass)
            local named, numeric, turning = { unpack(c) }, { unpack(c) }, { unpack(turningGrid[i]) }
            named[10], named[11], numeric[10], numeric[11] = r.name, r.v0, k, r.v0
            turning[10], turning[11] = r.name, r.v0
            named.altitude, numeric.altitude, turning.altitude = altitude, altitude, altitude
            roundGrid[#roundGrid + 1], roundKGrid[#roundKGrid + 1] = named, numeric
            roundTurningGrid[#roundTurningGrid + 1] = turning
        end
    end
end
local function solveInAirOf(c)
    FiringSolution.setAir(c.altitude)
    return solveOf(c)
end
local function aimInAirFrame(c, i)
    FiringSolution.setAir(c.altitude)
    return aimFrame(c, i)
end

solveGrids = {
    { name = "benchmark grid", cases = benchmarkGrid, call = solveOf, together = true },
    { name = "long grid", cases = longGrid, call = solveOf, together = true },
    { name = "benchmark grid, turning at 5 g", cases = turningGrid, call = solveOf },
    { name = "benchmark grid, turning at 5 g, a frame at 60 Hz (aim after track)", cases = turningGrid,
      function_ = "aim", prepare = feedTrack, before = trackFrame, call = aimFrame, frames = framesTimed },
    { name = "benchmark grid, named rounds at 0 to 15 km", cases = roundGrid, call = solveInAirOf },
    { name = "benchmark grid, each round's k of its muzzle air and speed (a number)", cases = roundKGrid,
      call = solveInAirOf },
    { name = "benchmark grid, named rounds at 0 to 15 km, turning at 5 g, a frame at 60 Hz (aim after track)",
      cases = roundTurningGrid, function_ = "aim", prepare = feedTrack, before = trackFrame, call = aimInAirFrame,
      frames = framesTimed },
}

-- A cockpit frame at 60 Hz with 50 contacts, each fed to track and aimed
-- at with aim (the 20 mm gun of k = 0.0008 1/m, 850 m/s, from a shooter at
-- 120 m/s): contacts from 300 m to 8 km, straight at 100 to 300 m/s or in
-- level turns of 2 to 6 g, some beyond the gun's reach. Frame f of a run
-- is the contacts' samples at f/60 s; a run starts with no tracks, so its
-- first frames are the tracks' first.
local contacts = {}
for i = 1, 50 do
    local range = 300 + (i - 1) * 7700 / 49
    local bearing = i * 2.39996 -- the golden angle: spread round the sky
    local speed = 100 + (i * 37) % 200
    local heading = i * 1.3
    local load = (i % 3 == 0) and 0 or (2 + i % 5)
    contacts[i] = { range * math.cos(bearing), 200 + (i * 53) % 1500, range * math.sin(bearing), speed, heading,
        load * 9.81 / speed }
end
local function contactAt(c, t)
    local speed, heading, w = c[4], c[5], c[6]
    if w == 0 then
        return c[1] + speed * t * math.cos(heading), c[2], c[3] + speed * t * math.sin(heading)
    end
    local along, across = speed * math.sin(w * t) / w, speed * (1 - math.cos(w * t)) / w
    local u1, u3 = math.cos(heading), math.sin(heading)
    return c[1] + along * u1 - across * u3, c[2], c[3] + along * u3 + across * u1
end
contactFramesTimed = 180
-- Each frame's samples, computed beforehand: the frame times the module's
-- calls, not the script's trigonometry (the host gives positions).
local contactSamples = {}
for f = 0, contactFramesTimed - 1 do
    local t, frame = f / 60, {}
    for i = 1, #contacts do
        local x, y, z = contactAt(contacts[i], t)
        frame[3 * i - 2], frame[3 * i - 1], frame[3 * i] = x, y, z
    end
    contactSamples[f] = frame
end
-- Drops the contacts' tracks: a run starts afresh.
function contactRunStart()
    for i = 1, #contacts do
        FiringSolution.forget(5000 + i)
    end
end
-- Frame f: each contact's sample, then its aim; how many aims answered.
function contactFrame(f)
    local t, frame = f / 60, contactSamples[f]
    local track, aim, answered = FiringSolution.track, FiringSolution.aim, 0
    for i = 1, #contacts do
        local id = 5000 + i
        track(id, t, frame[3 * i - 2], frame[3 * i - 1], frame[3 * i])
        if aim(id, t, 120 * t, 0, 0, 0, -0.5, 0, 0.0008, 850, 120, 0, 0) then
            answered = answered + 1
        end
    end
    return answered
end

-- One call of each case of `grid` in turn; `first`..`last` picks a part of it.
local function callsOver(grid, first, last)
    local call, cases = grid.call, grid.cases
    return function(n)
        local sum, i = 0, first
        for _ = 1, n do
            local azimuth = call(cases[i], i)
            sum = sum + (azimuth or 0)
            i = i == last and first or i + 1
        end
        benchmarkSink = sum
    end
end
-- Before the grids are timed.
function prepareSolveGrids()
    if #longGrid == 0 then
        placeLongGrid()
    end
end
-- The time of one case alone, for the median and the worst, and its
-- flight time (nil: out of reach).
function solveCase(g, i)
    local grid = solveGrids[g]
    if grid.prepare then
        grid.prepare(i, grid.cases[i])
    end
    return callsOver(grid, i, i)
end
-- Case `i` of grid `g` from its start, one frame at a time: what comes
-- before a frame's call (untimed), and the call, which returns its flight
-- time (nil: out of reach).
function solveFrames(g, i)
    local grid = solveGrids[g]
    local before, call, c = grid.before, grid.call, grid.cases[i]
    grid.prepare(i, c)
    return function()
        before(c, i)
    end, function()
        local _, _, _, flightTime = call(c, i)
        return flightTime
    end
end
function solveFlightTime(g, i)
    local grid = solveGrids[g]
    if grid.prepare then
        grid.prepare(i, grid.cases[i])
    end
    local _, _, _, flightTime = grid.call(grid.cases[i], i)
    return flightTime
end

-- One sample of a target in a level turn at 250 m/s, tracked at 60 Hz:
-- one turn takes 32 s (about 5 g), 1,920 samples, computed beforehand.
local turnSamples, period = {}, 1920
do
    local w = 2 * math.pi / 32
    for s = 1, period do
        local t = s / 60
        turnSamples[s] = { 1500 - 250 * math.sin(w * t) / w, 300, -250 * (1 - math.cos(w * t)) / w }
    end
end
local sampleCount = 0
local function tracksOf(n)
    local track = FiringSolution.track
    for _ = 1, n do
        sampleCount = sampleCount + 1
        local p = turnSamples[(sampleCount - 1) % period + 1]
        track(1000, sampleCount / 60, p[1], p[2], p[3])
    end
end

-- The instruction guard's units (tests/perf/check_instructions.sh), each
-- the same work every time: solve at a crossing target 1.2 km out from a
-- moving shooter, the same target in a 5 g turn, a target the heavy gun
-- cannot reach (2 km out and 500 m up, circling at 5 g at 150 m/s); a
-- frame at 60 Hz of track and aim at a target in a level 5 g turn at
-- 250 m/s, tracked since before the first unit; the 30 frames in which
-- a target 2 km out, closing at 300 m/s and turning away at 4.8 g, nears
-- the edge of the heavy gun's reach, tracked afresh each unit; and five
-- frames of such a target at 5 g, the last where its two intercepts near
-- merging (below). Their tracks' ids are negative, apart from the grids'.
local function solvesOf(...)
    local a = { ... }
    return function(n)
        local solve = FiringSolution.solve
        for _ = 1, n do
            solve(unpack(a))
        end
    end
end
local guardTurnRate = 5 * 9.81 / 250
local function guardTurningAt(t)
    local a = guardTurnRate * t
    return 1500 - 250 * math.sin(a) / guardTurnRate, 300, -250 * (1 - math.cos(a)) / guardTurnRate
end
for s = -60, 0 do
    FiringSolution.track(-1, s / 60, guardTurningAt(s / 60))
end
local guardFrame = 0
local function trackAndAimFrames(n)
    for _ = 1, n do
        guardFrame = guardFrame + 1
        local t = guardFrame / 60
        FiringSolution.track(-1, t, guardTurningAt(t))
        FiringSolution.aim(-1, t, 0, 0, 0, 0.5, -1, 2, 0.0008, 850, 80, 0, 20)
    end
end
-- A target 2 km out and 500 m up, closing at 300 m/s and turning away at
-- g g, where it is at t: for the heavy gun from a shooter at 200 m/s, its
-- earliest intercept grazes the edge of the reach before it is gone.
local function closingAwayAt(g, t)
    local w = g * 9.81 / 300
    return 2000 - 300 * math.sin(w * t) / w, 500, -300 * (1 - math.cos(w * t)) / w
end
local function edgeFrame(id, g, t)
    FiringSolution.track(id, t, closingAwayAt(g, t))
    FiringSolution.aim(id, t, 0, 0, 0, 0, 0, 0, 0.002, 600, 200, 0, 0)
end
-- At 5 g (the turning grid's case 532), tracked for a second and aimed at
-- for 7 frames beforehand (ten such tracks, outside the count); a unit is
-- one track's next 5 frames, in the last of which its earliest intercept
-- and a later one near merging, before it leaves the reach.
local foldTracks, foldRuns = 10, 0
for k = 1, foldTracks do
    for f = -60, 0 do
        FiringSolution.track(-1000 - k, f / 60, closingAwayAt(5, f / 60))
    end
    for f = 1, 7 do
        edgeFrame(-1000 - k, 5, f / 60)
    end
end
local function foldEdgeRuns(n)
    for _ = 1, n do
        foldRuns = foldRuns % foldTracks + 1
        for f = 8, 12 do
            edgeFrame(-1000 - foldRuns, 5, f / 60)
        end
    end
end
-- At 4.8 g, tracked afresh each unit: its 30 frames from the first sample.
local edgeRuns = 0
local function reachEdgeRuns(n)
    for _ = 1, n do
        edgeRuns = edgeRuns + 1
        local id = -100 - edgeRuns
        for f = 0, 30 do
            edgeFrame(id, 4.8, f / 60)
        end
        FiringSolution.forget(id)
    end
end

cases = {
    solveCrossing = solvesOf(1200, 300, -400, -150, 10, 60, 0.5, -1, 2, 0.0008, 850, 80, 0, 20),
    solveTurning = solvesOf(1200, 300, -400, -150, 10, 60, 0.5, -1, 2, 0.0008, 850, 80, 0, 20, -18.2, 0, -45.5),
    solveOutOfReach = solvesOf(2000, 500, 0, 0, 0, 150, 0, 0, 0, 0.002, 600, 0, 0, 0, -49.05, 0, 0),
    -- The turning grid's slowest search (case 438): the heavy gun, from a
    -- moving shooter, at a target 500 m out and up, receding in a 5 g turn.
    solveSlowest = solvesOf(500, 500, 0, 150, 0, 0, 0, 0, 0, 0.002, 600, 200, 0, 0, 0, 0, 49.05),
    trackAndAim = trackAndAimFrames,
    reachEdge = reachEdgeRuns,
    foldEdge = foldEdgeRuns,
    solve = callsOver(solveGrids[1], 1, #benchmarkGrid),
    track = tracksOf,
    torvaneFrame = framesThrough(Torvane),
    pureLuaFrame = framesThrough(PureExporter),
    floorFrame = framesThrough(Floor),
    calcAzAndEl = callsOf(Quessar.calcAzAndEl, unpack(lead)),
    pureLuaCalcAzAndEl = callsOf(PureAiming.calcAzAndEl, unpack(lead)),
    floorCalcAzAndEl = callsOf(FloorAiming.calcAzAndEl, unpack(lead)),
    calcAzAndElDirect = callsOf(Quessar.calcAzAndElDirect, unpack(direct)),
    pureLuaCalcAzAndElDirect = callsOf(PureAiming.calcAzAndElDirect, unpack(direct)),
    floorCalcAzAndElDirect = callsOf(FloorAiming.calcAzAndElDirect, unpack(direct)),
}
