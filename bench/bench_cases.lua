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

-- FiringSolution.solve over a grid of engagements: three guns, ranges to
-- 4 km, standing, receding, crossing and approaching targets to 300 m/s,
-- level and 500 m up, from a standing and a moving shooter. Some are out
-- of reach (the heavy gun at long range): they count too.
FiringSolution.prepareR(0, math.sin(half), 0, math.cos(half))
solveGrid = {}
for _, gun in ipairs({ { 0.0008, 850 }, { 0.0003, 1030 }, { 0.002, 600 } }) do
    for _, range in ipairs({ 200, 500, 1000, 1500, 2000, 3000, 4000 }) do
        for _, height in ipairs({ 0, 500 }) do
            for _, speed in ipairs({ 0, 150, 300 }) do
                for _, aspect in ipairs(speed == 0 and { 0 } or { 0, 90, 180 }) do
                    for _, shooter in ipairs({ 0, 200 }) do
                        local a = math.rad(aspect)
                        solveGrid[#solveGrid + 1] = { range, height, 0, speed * math.cos(a), 0, speed * math.sin(a),
                            0, 0, 0, gun[1], gun[2], shooter, 0, 0 }
                    end
                end
            end
        end
    end
end

-- One solve of each grid case in turn; `first`..`last` picks a part of it.
local function solvesOver(first, last)
    return function(n)
        local sum, i = 0, first
        for _ = 1, n do
            local c = solveGrid[i]
            local azimuth = FiringSolution.solve(c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                c[12], c[13], c[14])
            sum = sum + (azimuth or 0)
            i = i == last and first or i + 1
        end
        benchmarkSink = sum
    end
end
-- The time of each grid case alone, for the median and the worst.
function solveCase(i)
    return solvesOver(i, i)
end

cases = {
    solve = solvesOver(1, #solveGrid),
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
