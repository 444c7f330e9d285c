// The fixture of the FiringSolution tests: the module loaded into a real
// Lua state, its functions called from Lua with numbers, solve's results
// read back.
#pragma once

#include "lua_harness.h"
#include "true_solution.h"
#include "vector3.h"

#include <string>
#include <vector>

// A round passes the target within the reference's hitTolerance, at a
// closest approach this near the returned flight time, s.
constexpr double timeTolerance = 1e-3;

struct Solution {
    bool found;
    double azimuth, elevation, range, flightTime;
    std::string reason;
    int resultCount;
};

// A string in place of the number at argument `at` (from 1): a round's
// name for solve's or aim's drag.
struct NameArgument {
    const char* text = nullptr;
    int at = 0;
};

class FiringSolutionTest : public ModuleTest {
protected:
    FiringSolutionTest() : ModuleTest(FIRING_SOLUTION_MODULE, FIRING_SOLUTION_OPEN) {}

    // The wind is the module's, kept from test to test: each starts in
    // still air.
    void SetUp() override
    {
        ModuleTest::SetUp();
        setWind({0, 0, 0});
    }

    void setWind(Vec3 w) { call("setWind", {w.x1, w.x2, w.x3}, 0); }

    void prepareR(double x, double y, double z, double w)
    {
        const std::vector<double> q{x, y, z, w};
        call("prepareR", q, 0);
    }

    // solve's answer to a case (anything with a wind and solve's arguments)
    // in the case's wind.
    template <typename Case>
    Solution solveInItsWind(const Case& c)
    {
        setWind(c.wind);
        return solve(c.arguments());
    }

    // FiringSolution.solve(arguments...), called from Lua with these
    // numbers; or another function whose results are solve's.
    Solution solve(const std::vector<double>& arguments) { return solve("solve", arguments); }
    Solution solve(const char* function, const std::vector<double>& arguments, const NameArgument& name = {})
    {
        lua_State* L = state->L;
        const int results = call(function, arguments, LUA_MULTRET, name);
        Solution s{false, 0, 0, 0, 0, "", results};
        const int first = lua_gettop(L) - results + 1;
        if (results == 4) {
            s.found = true;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(lua_type(L, first + i), LUA_TNUMBER) << "result " << i + 1;
            s.azimuth = lua_tonumber(L, first);
            s.elevation = lua_tonumber(L, first + 1);
            s.range = lua_tonumber(L, first + 2);
            s.flightTime = lua_tonumber(L, first + 3);
        } else if (results == 2 && lua_isnil(L, first) && lua_type(L, first + 1) == LUA_TSTRING) {
            s.reason = lua_tostring(L, first + 1);
        } else {
            ADD_FAILURE() << "solve gave " << results << " results, neither 4 numbers nor nil and a reason";
        }
        lua_settop(L, 0);
        return s;
    }

    // The numbers a function returns, or none (nil and a reason, kept in
    // `reason`).
    std::vector<double> results(const char* function, const std::vector<double>& arguments)
    {
        lua_State* L = state->L;
        const int n = call(function, arguments, LUA_MULTRET);
        std::vector<double> out;
        reason.clear();
        if (n == 2 && lua_isnil(L, 1))
            reason = lua_tostring(L, 2);
        else
            for (int i = 1; i <= n; ++i)
                out.push_back(lua_tonumber(L, i));
        lua_settop(L, 0);
        return out;
    }

    std::string reason;

    int call(const char* function, const std::vector<double>& arguments, int results, const NameArgument& name = {})
    {
        lua_State* L = state->L;
        lua_settop(L, 0);
        lua_getglobal(L, "FiringSolution");
        lua_getfield(L, -1, function);
        lua_remove(L, 1);
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (name.text && static_cast<int>(i) + 1 == name.at)
                lua_pushstring(L, name.text);
            else
                lua_pushnumber(L, arguments[i]);
        }
        if (lua_pcall(L, static_cast<int>(arguments.size()), results, 0) != 0) {
            ADD_FAILURE() << function << " raised " << lua_tostring(L, -1);
            lua_settop(L, 0);
            return 0;
        }
        return lua_gettop(L);
    }
};
