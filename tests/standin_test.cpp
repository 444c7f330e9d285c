// The stand-in host's Lua side, as a cockpit script outside the simulator
// uses it: what each function returns, in each handle mode, and a typo in
// reset's mode raising a Lua error rather than ending the interpreter.
#include "lua_harness.h"

namespace {

class StandinTest : public ::testing::Test {
protected:
    void SetUp() override { openModule(state.L, STANDIN_HOST, "luaopen_CockpitBase"); }
    ::testing::AssertionResult lua(const std::string& code) { return runLua(state.L, code); }
    LuaState state;
};

TEST_F(StandinTest, ResetRefusesAnUnknownModeWithALuaError)
{
    EXPECT_TRUE(lua(R"(
        local ok, message = pcall(CockpitBase.reset, "bogus")
        assert(not ok and message:find("invalid option 'bogus'", 1, true), message)
        CockpitBase.reset()
        CockpitBase.reset("distinct")
    )"));
}

TEST_F(StandinTest, EachFunctionReturnsWhatTheGuideSays)
{
    EXPECT_TRUE(lua(R"(
        local host = CockpitBase
        host.reset()
        local a, b = host.handle("A"), host.handle("B")
        assert(a ~= b and type(a) == "userdata")
        local names = host.requests()
        assert(#names == 2 and names[1] == "A" and names[2] == "B")
        assert(host.value("A") == nil, "never written")
        host.update(a, 3.5)
        host.update(b, -1)
        host.update(a, 4)
        assert(host.value("A") == 4 and host.value("B") == -1)
        assert(host.value("C") == nil)
        assert(host.updateCount() == 3)
        -- Without the log, updates are still received and counted.
        host.setUpdateLog(false)
        host.update(a, 5)
        assert(host.updateCount() == 4 and host.value("A") == 5)
    )"));
}

// Names are kept whole up to 63 characters; a longer one is refused, not
// cut: no handle and no request.
TEST_F(StandinTest, KeepsNamesWholeOrRefusesThem)
{
    EXPECT_TRUE(lua(R"(
        local host = CockpitBase
        host.reset()
        local long = string.rep("x", 63)
        local h = host.handle(long)
        assert(type(h) == "userdata")
        host.update(h, 7)
        assert(host.value(long) == 7 and host.requests()[1] == long)
        assert(host.handle(long .. "y") == nil)
        assert(#host.requests() == 1 and host.value(string.rep("x", 63)) == 7)
    )"));
}

// With a null or a shared handle an update names no parameter: value stays
// nil, while every update is counted.
TEST_F(StandinTest, ValueIsNilWhereHandlesNameNoParameter)
{
    for (const char* mode : {"null", "same"}) {
        SCOPED_TRACE(mode);
        setGlobalString(state.L, "mode", mode);
        EXPECT_TRUE(lua(R"(
            CockpitBase.reset(mode)
            local h = CockpitBase.handle("A")
            CockpitBase.update(h, 2)
            assert(CockpitBase.value("A") == nil)
            assert(CockpitBase.updateCount() == 1)
        )"));
    }
}

} // namespace
