-- Usage: lua named_rounds.lua DLL_FOLDER DRAG_TABLES_FOLDER
-- Named rounds in FiringSolution.dll, in the real Lua 5.1 under Wine:
-- engagements built backwards by a reference of this script's own (the
-- standard atmosphere, the drag tables read from their CSV files, RK4 at
-- 1 ms; nothing of the module's) are met within 1 cm, no later than the
-- shot they were built from; refusals give their reasons. Prints "named
-- rounds ok" last.
local folder, tables = arg[1], arg[2]
-- Windows paths under Wine; a Linux build's for a try of the script.
local sep, extension = "\\", "dll"
if not folder:find("\\", 1, true) then sep, extension = "/", "so" end
package.cpath = folder .. sep .. "?." .. extension .. ";" .. package.cpath
local F = require "FiringSolution"

local function readTable(name)
    local t = {}
    for line in assert(io.open(tables .. sep .. name .. ".csv")):lines() do
        local m, c = line:match("^([%d.]+),([%d.]+)")
        if m then t[#t + 1] = { tonumber(m), tonumber(c) } end
    end
    return t
end

local function cdAt(t, m)
    if m <= t[1][1] then return t[1][2] end
    for i = 2, #t do
        if m < t[i][1] then
            local a, b = t[i - 1], t[i]
            return a[2] + (b[2] - a[2]) * (m - a[1]) / (b[1] - a[1])
        end
    end
    return t[#t][2]
end

local g0, R = 9.80665, 287.05287
local function air(h, offset)
    local T, p
    if h < 11000 then
        T = 288.15 - 0.0065 * h
        p = 101325 * (T / 288.15) ^ (g0 / (R * 0.0065))
    elseif h < 20000 then
        T = 216.65
        p = 22632.06 * math.exp(-g0 * (h - 11000) / (R * 216.65))
    else
        T = 216.65 + 0.001 * (h - 20000)
        p = 5474.889 * (T / 216.65) ^ (-g0 / (R * 0.001))
    end
    T = T + offset
    return p / (R * T), math.sqrt(1.4 * R * T)
end

-- The round's acceleration at height y above the shooter, velocity v, in
-- wind w.
local function acceleration(r, y, v, w)
    local a1, a2, a3 = v[1] - w[1], v[2] - w[2], v[3] - w[3]
    local s = math.sqrt(a1 * a1 + a2 * a2 + a3 * a3)
    local rho, sound = air(r.altitude + y, r.offset)
    local k = rho * r.formFactor * cdAt(r.table, s / sound) * math.pi * r.calibre ^ 2 / (8 * r.mass)
    return { -k * s * a1, -k * s * a2 - 9.81, -k * s * a3 }
end

local function fly(r, v, w, t)
    local p, h = { 0, 0, 0 }, 1e-3
    local steps = math.ceil(t / h - 1e-9)
    for i = 1, steps do
        local dt = i < steps and h or t - (steps - 1) * h
        local function add(a, b, f) return { a[1] + f * b[1], a[2] + f * b[2], a[3] + f * b[3] } end
        local k1v, k1x = acceleration(r, p[2], v, w), v
        local v2 = add(v, k1v, dt / 2)
        local k2v = acceleration(r, p[2] + dt / 2 * k1x[2], v2, w)
        local v3 = add(v, k2v, dt / 2)
        local k3v = acceleration(r, p[2] + dt / 2 * v2[2], v3, w)
        local v4 = add(v, k3v, dt)
        local k4v = acceleration(r, p[2] + dt * v3[2], v4, w)
        for j = 1, 3 do
            p[j] = p[j] + dt / 6 * (k1x[j] + 2 * v2[j] + 2 * v3[j] + v4[j])
            v[j] = v[j] + dt / 6 * (k1v[j] + 2 * k2v[j] + 2 * k3v[j] + k4v[j])
        end
    end
    return p
end

local failures = 0
local function check(ok, what)
    if not ok then
        failures = failures + 1
        print("FAIL " .. what)
    end
end

F.prepareR(0, 0, 0, 1)
local own = { { 0.5, 0.16 }, { 0.9, 0.18 }, { 1.0, 0.33 }, { 1.2, 0.38 }, { 2.0, 0.30 }, { 4.0, 0.22 } }
local rounds = {
    { name = "20 mm", mass = 0.102, calibre = 0.020, formFactor = 1, drag = "G7", table = readTable("G7"),
      altitude = 0, offset = 0, wind = { 0, 0, 0 } },
    { name = "30 mm", mass = 0.36, calibre = 0.030, formFactor = 0.85, drag = "G1", table = readTable("G1"),
      altitude = 8000, offset = -10, wind = { 15, 0, -10 } },
    { name = "12.7 mm", mass = 0.046, calibre = 0.0127, formFactor = 1.1, drag = own, table = own,
      altitude = 12000, offset = 20, wind = { -8, 3, 12 } },
}
local cases = 0
for _, r in ipairs(rounds) do
    check(F.setRound(r.name, { mass = r.mass, calibre = r.calibre, formFactor = r.formFactor, drag = r.drag }) == true,
        "setRound " .. r.name)
    check(F.setAir(r.altitude, r.offset) == true, "setAir " .. r.altitude)
    F.setWind(r.wind[1], r.wind[2], r.wind[3])
    for i, shot in ipairs({ { 0.2, 30, 900, 1.5 }, { -0.3, 100, 1100, 3.0 }, { 0.05, 200, 800, 0.7 }, { 0.5, 300, 1000, 4.0 } }) do
        local el, az, v0, t = shot[1], math.rad(shot[2]), shot[3], shot[4]
        local shooter, u = { 40 * i, -5, 20 }, { -100, 10 * i, 60 }
        local barrel = { math.cos(el) * math.cos(az), math.sin(el), math.cos(el) * math.sin(az) }
        local met = fly(r, { shooter[1] + v0 * barrel[1], shooter[2] + v0 * barrel[2], shooter[3] + v0 * barrel[3] },
            r.wind, t)
        local p = { met[1] - t * u[1], met[2] - t * u[2], met[3] - t * u[3] }
        local azimuth, elevation, range, flight = F.solve(p[1], p[2], p[3], u[1], u[2], u[3], 0, 0, 0, r.name, v0,
            shooter[1], shooter[2], shooter[3])
        check(type(flight) == "number", r.name .. " case " .. i .. ": " .. tostring(elevation))
        if type(flight) == "number" then
            local a, e = math.rad(azimuth), math.rad(elevation)
            local d = { math.cos(e) * math.cos(a), -math.sin(e), math.cos(e) * math.sin(a) }
            local at = fly(r, { shooter[1] + v0 * d[1], shooter[2] + v0 * d[2], shooter[3] + v0 * d[3] }, r.wind, flight)
            local miss = math.sqrt((at[1] - p[1] - flight * u[1]) ^ 2 + (at[2] - p[2] - flight * u[2]) ^ 2 +
                (at[3] - p[3] - flight * u[3]) ^ 2)
            check(miss < 0.01, string.format("%s case %d: misses by %.4f m", r.name, i, miss))
            check(flight <= t + 1e-3, string.format("%s case %d: at %.4f s, after the shot's %.4f s", r.name, i, flight, t))
            cases = cases + 1
        end
    end
end
F.setWind(0, 0, 0)
local _, reason = F.solve(1000, 0, 0, 0, 0, 0, 0, 0, 0, "no such round", 900)
check(reason == "unknown round", "an unknown round: " .. tostring(reason))
_, reason = F.setRound("bad", { mass = 0.1, calibre = 0.02, drag = "G8" })
check(reason == "unknown drag", "G8: " .. tostring(reason))
_, reason = F.setAir(30001)
check(reason == "bad air", "30001 m: " .. tostring(reason))
check(cases == 12, cases .. " cases met, of 12")
if failures == 0 then print("named rounds ok") end
