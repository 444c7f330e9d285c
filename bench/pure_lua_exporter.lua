-- The contact exporter written in plain Lua, with Torvane's behaviour
-- (matching by identifier against the previous frame, all its slots and the
-- update flag every frame), writing each value through the host's
-- per-parameter Lua API: what a cockpit script author would write instead.
local host = ...
local update = host.update

-- The slots, and the fields each publishes, in their order.
local slots = 50
local suffixes = { "ID", "X", "Y", "Z", "TYPE", "VX", "VY", "VZ" }
local fields = #suffixes
local handles = {}
host.handle("CROSSTALKTEST")
for slot = 0, slots - 1 do
    for _, suffix in ipairs(suffixes) do
        handles[#handles + 1] = host.handle("VIS_CONTACT" .. slot .. suffix)
    end
end
local flagHandle = host.handle("VISCONTACTUPDATE")

local cid, cx, cy, cz, ctype, cvx, cvy, cvz = {}, {}, {}, {}, {}, {}, {}, {}
local pid, px, py, pz, ptype = {}, {}, {}, {}, {}
-- An empty slot's id, and the time between frames until setUpdateRate.
local emptyId, defaultInterval = -1, 0.2
for i = 1, slots do
    cid[i], cx[i], cy[i], cz[i], ctype[i] = emptyId, 0, 0, 0, 0
    pid[i], px[i], py[i], pz[i], ptype[i] = emptyId, 0, 0, 0, 0
end
local count = 0
local interval = defaultInterval

local exporter = {}

function exporter.start()
    for i = 1, slots do cid[i] = emptyId end
    count = 0
end

function exporter.sendData(id, kind, x, y, z)
    if count >= slots then return end
    count = count + 1
    cid[count], ctype[count], cx[count], cy[count], cz[count] = id, kind, x, y, z
end

function exporter.setUpdateRate(seconds)
    interval = seconds
end

function exporter.finish()
    for i = 1, slots do
        local id, vx, vy, vz = cid[i], 0, 0, 0
        for j = 1, slots do
            if pid[j] == id then
                vx = (cx[i] - px[j]) / interval
                vy = (cy[i] - py[j]) / interval
                vz = (cz[i] - pz[j]) / interval
                break
            end
        end
        cvx[i], cvy[i], cvz[i] = vx, vy, vz
    end
    local h = 0
    for i = 1, slots do
        update(handles[h + 1], cid[i])
        update(handles[h + 2], cx[i])
        update(handles[h + 3], cy[i])
        update(handles[h + 4], cz[i])
        update(handles[h + 5], ctype[i])
        update(handles[h + 6], cvx[i])
        update(handles[h + 7], cvy[i])
        update(handles[h + 8], cvz[i])
        h = h + fields
        pid[i], px[i], py[i], pz[i], ptype[i] = cid[i], cx[i], cy[i], cz[i], ctype[i]
    end
    update(flagHandle, 1)
end

return exporter
