-- The aiming calculator written in plain Lua, the same maths in the same order.
local exp, atan2, sqrt = math.exp, math.atan2, math.sqrt
local pi = 3.141592653589793

local s11, s12, s13, s21, s22, s23, s31, s32, s33 = 0, 0, 0, 0, 0, 0, 0, 0, 0

local aiming = {}

function aiming.prepareR(x, y, z, w)
    s11, s12, s13 = 1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)
    s21, s22, s23 = 2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)
    s31, s32, s33 = 2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)
end

local function angles(a, b, c, range)
    local h = sqrt(a * a + c * c)
    return atan2(c, a) * 180 / pi, -atan2(b, h) * 180 / pi, range
end

function aiming.calcAzAndElDirect(p1, p2, p3)
    return angles(s11 * p1 + s12 * p2 + s13 * p3, s21 * p1 + s22 * p2 + s23 * p3,
        s31 * p1 + s32 * p2 + s33 * p3, sqrt(p1 * p1 + p2 * p2 + p3 * p3))
end

function aiming.calcAzAndEl(p1, p2, p3, u1, u2, u3, o1, o2, o3, k, v0)
    local r = sqrt(p1 * p1 + p2 * p2 + p3 * p3)
    local t = (exp(k * r) - 1) / (v0 * k)
    local l1, l2, l3 = p1 + u1 * t, p2 + u2 * t + 4.905 * t * t, p3 + u3 * t
    return angles(s11 * l1 + s12 * l2 + s13 * l3 + o1, s21 * l1 + s22 * l2 + s23 * l3 + o2,
        s31 * l1 + s32 * l2 + s33 * l3 + o3, r)
end

return aiming
