// Torvane against an independent model of the exporter: random frame
// sequences from fixed seeds, every host event compared to the bit.
#include "host_log.h"
#include "torvane_fixture.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

// Both work as coordinates or intervals in the draws below. -1 / inf is -0.0, which compares equal
// to 0.0 but differs from it in the sign bit.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// An argument as a script may pass it.
struct Argument {
    // The kind decides what push puts on the Lua stack; value counts for number and numericString
    // alone and stays 0 for the rest.
    enum Kind { number, numericString, otherString, boolean, nil } kind;
    double value = 0;
};

// Makes the same random calls to the Lua module and to the model, then compares the host's log
// with the model's updates at each finish. The test fills the first three members by position, so
// their order matters, and host must stay ahead of handles, whose initialiser reads it. Build a
// Driver after the module has loaded, when the handle requests are already in the log.
struct Driver {
    lua_State* L;
    std::mt19937_64 random;
    exporter_model::Exporter model;
    StandinControl host = linkedStandinControl();
    std::vector<void*> handles = parameterHandles(host);
    // Updates of earlier frames already compared. It moves on by the expected number after each
    // matching frame, so the next comparison starts where the last one ended.
    std::size_t checkedUpdates = 0;
    int frame = 0;

    // Gives 0 to n - 1. n must be at least 1, since 0 - 1 wraps round to the largest size_t;
    // identifier therefore tests for an empty list first.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); }

    // Mostly a plain number; now and then the same value as a numeric
    // string, a string that is no number, a boolean or nil.
    Argument argument(double value)
    {
        // Twelve of the sixteen outcomes fall to default, so three arguments in four are plain
        // numbers.
        switch (pick(16)) {
        case 0: return {Argument::numericString, value};
        case 1: return {Argument::otherString};
        case 2: return {Argument::boolean};
        case 3: return {Argument::nil};
        default: return {Argument::number, value};
        }
    }

    void push(const Argument& a)
    {
        char text[40];
        switch (a.kind) {
        case Argument::number: lua_pushnumber(L, a.value); break;
        case Argument::numericString:
            // Seventeen significant digits read back as the same double, so the model and the
            // module still agree to the bit. Lua accepts the blanks around a number.
            std::snprintf(text, sizeof text, " %.17g ", a.value);
            lua_pushstring(L, text);
            break;
        case Argument::otherString: lua_pushstring(L, "fast mover"); break;
        case Argument::boolean: lua_pushboolean(L, 1); break;
        case Argument::nil: lua_pushnil(L); break;
        }
    }

    // Calls Torvane.<name>(arguments) and gives the model what Lua itself
    // reads from those arguments (0 where one is missing).
    void call(const char* name, const std::vector<Argument>& arguments)
    {
        lua_getglobal(L, "Torvane");
        lua_getfield(L, -1, name);
        // The index of the function, with the table just below it, so argument i lies at base + i.
        const int base = lua_gettop(L);
        for (const Argument& a : arguments)
            push(a);
        // Both readers must run before lua_pcall, which takes the function and its arguments off
        // the stack.
        auto integer = [&](int i) -> long long {
            return i <= static_cast<int>(arguments.size()) ? lua_tointeger(L, base + i) : 0;
        };
        auto real = [&](int i) { return i <= static_cast<int>(arguments.size()) ? lua_tonumber(L, base + i) : 0.0; };
        const std::string function = name;
        // ExportInit has no branch here: the model expects it to change nothing. finish waits
        // until the real call has written its updates.
        if (function == "start")
            model.start();
        else if (function == "sendData")
            model.sendData(integer(1), integer(2), real(3), real(4), real(5));
        else if (function == "setUpdateRate")
            model.setUpdateRate(real(1));
        ASSERT_EQ(lua_pcall(L, static_cast<int>(arguments.size()), LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
        // Only the table is left when nothing was returned, and it sits at base - 1.
        ASSERT_EQ(lua_gettop(L), base - 1) << name << " returned values";
        lua_settop(L, 0);
        if (function == "finish")
            compareFrame(model.finish());
    }

    void compareFrame(const std::vector<exporter_model::Update>& expected)
    {
        ASSERT_EQ(frameDifference(host, checkedUpdates, handles, expected), "") << "frame " << frame;
        checkedUpdates += expected.size();
    }

    // An identifier: one the frame before had (so it keeps or changes its
    // slot), a repeat within the frame, a new one, -1, or one that narrows.
    double identifier(const std::vector<double>& seen)
    {
        // Cases 6 to 9 share the default, so four in ten come from the given list. The narrowed
        // values 0 to 3 of case 1 also lie in the small pool of 0 to 7, so a wide identifier can
        // repeat a plain one.
        switch (pick(10)) {
        case 0: return -1;
        case 1: return 4294967296.0 + double(pick(4)); // 2^32 + n narrows to n
        case 2: return 4294967295.0;                   // narrows to -1
        case 3: return -double(pick(1000)) - 2;
        case 4: case 5: return double(pick(8));        // a small pool: duplicates
        default: return seen.empty() ? double(pick(100)) : seen[pick(seen.size())];
        }
    }

    double coordinate()
    {
        switch (pick(12)) {
        case 0: return 0.0;
        case 1: return -1 / inf;
        case 2: return double(pick(2000)) - 1000;
        default: return uniform(-20000, 20000);
        }
    }

    Argument interval()
    {
        const double values[] = {0.2, 0.05, 1.0, 0.0, -1 / inf, -0.5, notANumber, 1e-300, inf};
        // Eleven draws in fourteen take a listed value, among them both zeros, a negative, NaN and
        // infinity as intervals.
        switch (pick(14)) {
        case 0: return {Argument::numericString, 0.25};
        case 1: return {Argument::otherString};
        case 2: return {Argument::nil};
        default: return {Argument::number, values[pick(std::size(values))]};
        }
    }

    void run(int frames)
    {
        std::vector<double> lastIds;
        for (frame = 0; frame < frames; ++frame) {
            // About one frame in eight goes without start, so its contacts follow whatever the
            // last finish left.
            if (!chance(0.12))
                call("start", {});
            // 45 to 64 contacts lie on both sides of the 50 slots; the usual 0 to 19 include empty
            // frames.
            const std::size_t contacts = chance(0.15) ? 45 + pick(20) : pick(20);
            std::vector<double> ids;
            for (std::size_t c = 0; c < contacts; ++c) {
                const double id = identifier(chance(0.5) ? lastIds : ids);
                ids.push_back(id);
                // Braces evaluate from left to right, which fixes the order of the random draws;
                // the parentheses of a function call would not.
                std::vector<Argument> arguments{argument(id), argument(double(pick(40)) - 5), argument(coordinate()),
                                                argument(coordinate()), argument(coordinate())};
                if (chance(0.05))
                    arguments.resize(pick(5)); // trailing arguments missing
                // After a cut the 99 takes the place of the first missing argument, and call hands
                // it to the model as well.
                if (chance(0.05))
                    arguments.push_back({Argument::number, 99}); // an extra one, ignored
                call("sendData", arguments);
            }
            lastIds = ids;
            if (chance(0.2))
                call("setUpdateRate", chance(0.1) ? std::vector<Argument>{} : std::vector<Argument>{interval()});
            if (chance(0.05))
                call("ExportInit", {{Argument::otherString}, {Argument::number, 3}});
            call("finish", {});
            if (chance(0.08))
                call("finish", {}); // again, without start
            // A failed ASSERT in call leaves only call, so the run has to stop here itself.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
};

} // namespace

TEST_F(TorvaneTest, AgreesWithAnIndependentModelOnRandomFrameSequences)
{
    // Seed 1 uses the module the fixture has loaded. Later seeds load it afresh, so no slots,
    // interval or log entries carry over from the seed before.
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        if (seed > 1) {
            unload();
            load(cockpitStandinDistinctHandles);
        }
        ASSERT_EQ(cockpit_standin_request_count(), requestsPerLoad);
        ASSERT_EQ(requestLogDifference(linkedStandinControl()), "");
        Driver driver{state->L, std::mt19937_64(seed), {}};
        driver.run(40);
        if (HasFatalFailure())
            return;
    }
}
