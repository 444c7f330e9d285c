-- Usage: lua5.1 units.lua BUILD_DIR CASE N
-- Runs N units of CASE, for counting instructions: a Torvane frame of 20
-- contacts over the stand-in host, one calcAzAndEl, calcAzAndElDirect or
-- FiringSolution.solve call (at a straight or a turning target, or one
-- out of reach), a frame
-- of FiringSolution.track and aim at a turning target, or the frames of a
-- target that nears the edge of the reach. With N = 0 it
-- does all the set-up and no unit.
local build, case, n = arg[1], arg[2], tonumber(arg[3])
assert(package.loadlib(build .. "/libCockpitBase.so", "luaopen_CockpitBase"))().setUpdateLog(false)
local Torvane = assert(package.loadlib(build .. "/Torvane.so", "luaopen_Torvane"))()
local Quessar = assert(package.loadlib(build .. "/Melquist.so", "luaopen_Quessar"))()
local FiringSolution = assert(package.loadlib(build .. "/FiringSolution.so", "luaopen_FiringSolution"))()
Quessar.prepareR(0.1, 0.7, -0.1, 0.7)
FiringSolution.prepareR(0.1, 0.7, -0.1, 0.7)

local turnRate = 5 * 9.81 / 250
function turningAt(t)
    local a = turnRate * t
    return 1500 - 250 * math.sin(a) / turnRate, 300, -250 * (1 - math.cos(a)) / turnRate
end
for s = -60, 0 do
    FiringSolution.track(1, s / 60, turningAt(s / 60))
end

local units = {
    torvaneFrame = function(i)
        Torvane.start()
        for c = 1, 20 do
            Torvane.sendData(c, 3, 1000 + c + i, 50 * c, -20 * c + i)
        end
        Torvane.finish()
    end,
    calcAzAndEl = function(i)
        Quessar.calcAzAndEl(1200, 300, -400, -150, 10, i, 0.5, -1, 2, 0.0008, 850)
    end,
    calcAzAndElDirect = function(i)
        Quessar.calcAzAndElDirect(1200, 300, i)
    end,
    -- The same engagement every time: a crossing target at 1.2 km from a
    -- moving shooter.
    solve = function()
        FiringSolution.solve(1200, 300, -400, -150, 10, 60, 0.5, -1, 2, 0.0008, 850, 80, 0, 20)
    end,
    -- The same target in a 5 g turn across its velocity.
    solveTurning = function()
        FiringSolution.solve(1200, 300, -400, -150, 10, 60, 0.5, -1, 2, 0.0008, 850, 80, 0, 20, -18.2, 0, -45.5)
    end,
    -- A target the heavy gun cannot reach: 2 km out and 500 m up, circling
    -- at 5 g at 150 m/s, within 1.5 km at times.
    solveTurningOutOfReach = function()
        FiringSolution.solve(2000, 500, 0, 0, 0, 150, 0, 0, 0, 0.002, 600, 0, 0, 0, -49.05, 0, 0)
    end,
    -- A frame at 60 Hz: the next position of a target in a level 5 g turn
    -- at 250 m/s, tracked since before the first unit, then the aim at it.
    trackAndAim = function(i)
        local t = i / 60
        FiringSolution.track(1, t, turningAt(t))
        FiringSolution.aim(1, t, 0, 0, 0, 0.5, -1, 2, 0.0008, 850, 80, 0, 20)
    end,
    -- The 30 frames at 60 Hz in which a target 2 km out, closing at 300 m/s
    -- and turning away at 4.8 g, nears the edge of the heavy gun's reach,
    -- tracked afresh: the warm start where the intercept grazes the edge.
    reachEdge = function(i)
        local id = 100 + i
        for f = 0, 30 do
            local t = f / 60
            local w = 4.8 * 9.81 / 300
            FiringSolution.track(id, t, 2000 - 300 * math.sin(w * t) / w, 500, -300 * (1 - math.cos(w * t)) / w)
            FiringSolution.aim(id, t, 0, 0, 0, 0, 0, 0, 0.002, 600, 200, 0, 0)
        end
        FiringSolution.forget(id)
    end,
}
-- The collector stops after the set-up: where its steps fall depends on
-- the set-up's allocations, whose sizes follow the lengths of the paths
-- above, so counting them would make the figures depend on where the
-- build lives (measured: 3% of a frame between two clones).
collectgarbage("stop")
local unit = assert(units[case], "no case " .. tostring(case))
for i = 1, n do
    unit(i)
end
