-- The benchmark loops, each doing `n` units of work the way a cockpit
-- script would: one frame of 50 moving contacts, or one aiming call.
-- Torvane, Floor, Quessar, FloorAiming, PureExporter and PureAiming are
-- set by the benchmark program.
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

cases = {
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
