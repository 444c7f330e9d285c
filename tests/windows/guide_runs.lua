-- Usage: lua5.1 guide_runs.lua GUIDE FOLDER OUT_DIR
-- Writes, into OUT_DIR, one Lua script a run of the guide's (LUA-API.md)
-- Lua lines as a user copies them, with the folder the archive was
-- unpacked into (FOLDER, as Windows names it) for the guide's example
-- paths: each ```lua block; a block's "-- or" alternative on its own,
-- after setting package.cpath where its comment says so; a module
-- section's later blocks after that section's first load line; the
-- expressions "Checking the load" names, after the installing block. A
-- print whose comment begins with a value (a number, nil, true or false)
-- must print
-- them, each number to the digits the comment gives ("141.42..." a
-- prefix). Each script prints "guide run ok" last. Prints the scripts'
-- names, one a line, with what each runs.
local guidePath, folder, out = arg[1], arg[2], arg[3]
local guide = assert(io.open(guidePath)):read("*a")

-- The guide's example paths, in Lua's long strings and in quoted ones.
local function localised(code)
    code = code:gsub("C:\\path\\to\\gunner%-station", function() return folder end)
    code = code:gsub("C:\\\\path\\\\", function() return (folder:gsub("\\", "\\\\")) .. "\\\\" end)
    code = code:gsub("C:\\path\\", function() return folder .. "\\" end)
    return code
end

-- The blocks, each with its section (the "## " heading above it).
local blocks, section = {}, nil
local inBlock, lines = false, nil
for line in (guide .. "\n"):gmatch("(.-)\n") do
    if inBlock then
        if line:match("^```") then
            blocks[#blocks + 1] = {section = section, lines = lines}
            inBlock = false
        else
            lines[#lines + 1] = line
        end
    elseif line:match("^```lua") then
        inBlock, lines = true, {}
    else
        section = line:match("^## (.*)") or section
    end
end

-- What a print's comment says it prints: its values before any
-- parenthesis, or nil where they do not begin with a value.
local function printed(comment)
    local values = {}
    for value in comment:gsub("%(.*", ""):gmatch("%S+") do
        values[#values + 1] = value
    end
    local first = values[1]
    if not first or not (tonumber((first:gsub("%.%.%.$", ""))) or first == "nil" or first == "true"
                         or first == "false") then
        return nil
    end
    return values
end

-- The expectations of a block's prints, in order: a print's comment is the
-- one on the line where its parentheses close.
local function expectations(blockLines)
    local list, depth, open = {}, 0, false
    for _, line in ipairs(blockLines) do
        local code, comment = line:match("^(.-)%-%-%s*(.*)$")
        code = code or line
        if depth == 0 and code:match("^%s*print%(") then
            open = true
        end
        local _, opens = code:gsub("%(", "")
        local _, closes = code:gsub("%)", "")
        depth = depth + opens - closes
        if open and depth == 0 then
            list[#list + 1] = comment and printed(comment) or false
            open = false
        end
    end
    return list
end

local function quoted(values)
    if not values then
        return "false"
    end
    local parts = {}
    for i, v in ipairs(values) do
        parts[i] = string.format("%q", v)
    end
    return "{" .. table.concat(parts, ", ") .. "}"
end

-- The script's frame: print checked against the expectations, the guide's
-- free names of a frame's loop given values, and the closing line.
local preamble = [[
local expected, calls = %s, 0
local realPrint = print
local function matches(want, got)
    if want:match("%%.%%.%%.$") then
        return got:sub(1, #want - 3) == want:sub(1, -4)
    end
    local number = tonumber(want)
    if number then
        local decimals = #(want:match("%%.(%%d+)$") or "")
        return tonumber(got) ~= nil and math.abs(tonumber(got) - number) <= 0.5 * 10 ^ -decimals
    end
    return got == want
end
function print(...)
    calls = calls + 1
    local got = {}
    for i = 1, select("#", ...) do
        for word in tostring((select(i, ...))):gmatch("%%S+") do
            got[#got + 1] = word
        end
    end
    local want = expected[calls]
    if want then
        for i, w in ipairs(want) do
            assert(got[i] and matches(w, got[i]), ("print %%d gave %%s, the guide says %%s"):format(calls,
                table.concat(got, " "), table.concat(want, " ")))
        end
    end
    realPrint(...)
end
contacts, now = {{id = 1, x = 1000, y = 100, z = 0}}, 0
ownX, ownY, ownZ, ownVx, ownVy, ownVz = 0, 0, 0, 0, 0, 0
]]
local closing = [[
assert(calls == #expected, ("%%d prints, the guide shows %%d"):format(calls, #expected))
realPrint("guide run ok")
]]

local runs = 0
local function write(what, prefix, body, checks)
    runs = runs + 1
    local name = ("run%02d.lua"):format(runs)
    local lines = {}
    for line in (body .. "\n"):gmatch("(.-)\n") do
        lines[#lines + 1] = line
    end
    local list = expectations(lines)
    local parts = {}
    for i, e in ipairs(list) do
        parts[i] = quoted(e)
    end
    local file = assert(io.open(out .. "/" .. name, "w"))
    file:write(preamble:format("{" .. table.concat(parts, ", ") .. "}"))
    file:write(localised(prefix), "\n", localised(body), "\n", checks or "", "\n")
    file:write(closing:format())
    file:close()
    print(name .. " " .. what)
end

-- "Checking the load": `EXPRESSION` holds, `CALL` returns N numbers, and
-- after `STATEMENT` the next.
local counts = {one = 1, two = 2, three = 3, four = 4, five = 5}
local checking = guide:match("## Checking the load\n(.-)\n## ")
local checks = {}
local before = ""
for code, after in checking:gmatch("`([^`]+)`([^`]*)") do
    local count = after:match("^%s*returns (%a+)")
    if before:match("after%s*$") then
        checks[#checks + 1] = code
    elseif counts[count or ""] then
        checks[#checks + 1] = ("assert(select('#', %s) == %d, %q)"):format(code, counts[count], code)
    elseif code:match("==") then
        checks[#checks + 1] = ("assert(%s, %q)"):format(code, code)
    end
    before = after
end
assert(#checks >= 3, "the guide's checks of the load were not found")

local firstOf = {}
for _, b in ipairs(blocks) do
    local text = table.concat(b.lines, "\n")
    local before, comment, after = text:match("^(.-)\n(%-%- or[^\n]*)\n(.*)$")
    local what = b.section .. ": " .. (b.lines[1] or "")
    if not firstOf[b.section] then
        firstOf[b.section] = before or text
        if b.section == "Installing" then
            write(what, "", text, table.concat(checks, "\n"))
        else
            write(what, "", before or text)
        end
        if after then
            local path = comment:match('package%.cpath %("([^"]*)"%)')
            local prefix = path and ('package.cpath = "%s;" .. package.cpath'):format(path) or ""
            write(b.section .. ": " .. comment, prefix, after)
        end
    else
        write(what, firstOf[b.section], text)
    end
end
