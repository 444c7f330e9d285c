-- Usage: lua5.1 make_platform_results.lua BUILD_DIR > platform_results.h
-- The Linux modules' results for a fixed set of calls, for the Windows
-- suite to hold the DLLs' against: calcAzAndEl and FiringSolution.solve at
-- inputs drawn by a Park-Miller generator, which tests/platform/
-- random_calls.h draws the same way in C++ (keep the two alike).
local build = arg[1]
local Quessar = assert(package.loadlib(build .. "/Melquist.so", "luaopen_Quessar"))()
local FiringSolution = assert(package.loadlib(build .. "/FiringSolution.so", "luaopen_FiringSolution"))()

local state = 12345
local function draw()
    state = (16807 * state) % 2147483647
    return state / 2147483647
end
local function signed(scale)
    return scale * (2 * draw() - 1)
end

-- calcAzAndEl's eleven arguments: position, velocity, offset, k, v0.
local function aimingArguments()
    local p1, p2, p3 = signed(4000), signed(1000), signed(4000)
    local u1, u2, u3 = signed(300), signed(300), signed(300)
    local o1, o2, o3 = signed(5), signed(5), signed(5)
    return p1, p2, p3, u1, u2, u3, o1, o2, o3, 0.002 * draw(), 300 + 900 * draw()
end

local quessarCalls, solveCalls = 1000, 400
Quessar.prepareR(0.1, 0.7, -0.1, 0.7)
FiringSolution.prepareR(0.1, 0.7, -0.1, 0.7)
local function number(x)
    return string.format("%.17g", x)
end
print("// Made by make_platform_results.lua from the Linux modules; do not edit.")
print("// calcAzAndEl's and solve's results for random_calls.h's calls.")
print("#pragma once")
print("")
print("namespace platform_results {")
print("")
print(("constexpr int quessarCalls = %d, solveCalls = %d;"):format(quessarCalls, solveCalls))
print("")
print("// azimuth, elevation, range")
print("constexpr double quessar[quessarCalls][3] = {")
for _ = 1, quessarCalls do
    local a, e, r = Quessar.calcAzAndEl(aimingArguments())
    print(("    {%s, %s, %s},"):format(number(a), number(e), number(r)))
end
print("};")
print("")
print("// azimuth, elevation, range, flight time; a flight time of -1: nil")
print("constexpr double solve[solveCalls][4] = {")
for _ = 1, solveCalls do
    local arguments = { aimingArguments() }
    for _, scale in ipairs({ 200, 200, 200, 50, 50, 50 }) do
        arguments[#arguments + 1] = signed(scale)
    end
    local a, e, r, t = FiringSolution.solve(unpack(arguments))
    if type(a) == "number" then
        print(("    {%s, %s, %s, %s},"):format(number(a), number(e), number(r), number(t)))
    else
        print("    {0, 0, 0, -1},")
    end
end
print("};")
print("")
print("} // namespace platform_results")
