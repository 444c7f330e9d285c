// What the host sees while Torvane loads and unloads, and the module table.
#include "allocation_hook.h"
#include "host_log.h"
#include "torvane_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include <unistd.h>

namespace {

std::vector<std::string> requestLog()
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < cockpit_standin_request_count(); ++i)
        names.push_back(cockpit_standin_request_name(i));
    return names;
}

} // namespace

// Request 0 is CROSSTALKTEST, then come eight names per slot, from ID to VZ. A field is at 1 + 8 *
// slot + field: contact 1's ID at 9, contact 49's VZ at 1 + 392 + 7 = 400. Comparing the set's
// size with the list's shows that no name is asked for twice.
TEST_F(TorvaneTest, LoadRequestsEveryParameterOnceInOrder)
{
    const std::vector<std::string> names = requestLog();
    EXPECT_EQ(requestLogDifference(linkedStandinControl()), "");
    ASSERT_EQ(names.size(), requestsPerLoad);
    EXPECT_EQ(names[1], "VIS_CONTACT0ID");
    EXPECT_EQ(names[8], "VIS_CONTACT0VZ");
    EXPECT_EQ(names[9], "VIS_CONTACT1ID");
    EXPECT_EQ(names[400], "VIS_CONTACT49VZ");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // Loading asks for handles but writes nothing; the first values go out with a finish.
    EXPECT_EQ(cockpit_standin_update_count(), 0u);
}

// The requests belong to loading the library, not to its open function. Opening it again, in the
// same or another Lua state, adds a table but no requests, and frames use the handles already
// held.
TEST_F(TorvaneTest, OpeningAgainFromAnyStateDoesNotRepeatTheLoad)
{
    openModule(state->L, TORVANE_MODULE, TORVANE_OPEN);
    LuaState other;
    openModule(other.L, TORVANE_MODULE, TORVANE_OPEN);
    ASSERT_TRUE(runLua(other.L, "Torvane.start() Torvane.finish()"));
    EXPECT_EQ(cockpit_standin_request_count(), requestsPerLoad);
    EXPECT_EQ(cockpit_standin_update_count(), updatesPerFrame);
}

// A copy of the file from another path is a second exporter with a store of
// its own, and its open function takes over the state's Torvane table.
TEST_F(TorvaneTest, ASecondCopyFromAnotherPathIsASecondExporterThatTakesOverTheTable)
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/torvane-copy-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = std::string(folder) + "/Torvane.so";
    ASSERT_EQ(std::system(("cp '" + std::string(TORVANE_MODULE) + "' '" + copy + "'").c_str()), 0);

    // Contact 7 goes into the first exporter's store and is left unfinished. If the later finish
    // still reached that store, slot 0 would publish id 7.
    ASSERT_TRUE(lua("Torvane.start() Torvane.sendData(7, 1, 1, 1, 1)"));
    openModule(state->L, copy, TORVANE_OPEN);
    EXPECT_EQ(cockpit_standin_request_count(), 2 * requestsPerLoad) << "the copy runs its own load sequence";
    ASSERT_TRUE(lua("Torvane.finish()"));
    EXPECT_EQ(lastPublishedFrame().slots[0].id, -1.0) << "the table's finish is the copy's, whose store is untouched";

    // The Lua state has to be gone before the copy can be expected to be unloaded. The file is
    // then removed before its folder, as rmdir takes only an empty one.
    state.reset();
    EXPECT_FALSE(isLoaded(copy));
    std::remove(copy.c_str());
    rmdir(folder);
}

// The five functions, and the version the build carries.
TEST_F(TorvaneTest, ModuleTableHoldsExactlyTheFiveFunctions)
{
    // The raw string is closed and reopened around GUNNER_VERSION so that the compiler joins the
    // version into the Lua text, between the Lua quotes. In the script, select("#", ...) counts
    // results, which tells a function returning nothing from one returning nil.
    EXPECT_TRUE(lua(R"(
        local t = assert(package.loadlib(modulePath, moduleOpen))()
        assert(t == Torvane, "the open function returns the registered table")
        assert(t._VERSION == ")" GUNNER_VERSION R"(", tostring(t._VERSION))
        local names = {}
        for name, f in pairs(t) do
            if name ~= "_VERSION" then
                assert(type(f) == "function", name)
                names[#names + 1] = name
            end
        end
        table.sort(names)
        assert(table.concat(names, " ") == "ExportInit finish sendData setUpdateRate start", table.concat(names, " "))
        assert(select("#", t.start()) == 0)
        assert(select("#", t.sendData(1, 2, 3, 4, 5)) == 0)
        assert(select("#", t.finish()) == 0)
        assert(select("#", t.setUpdateRate(0.2)) == 0)
        assert(select("#", t.ExportInit("Torvane", 1)) == 0)
    )"));
}

TEST_F(TorvaneTest, RequireFindsTheModuleOnTheCpath)
{
    // A new state has no Torvane table yet, so the one found can come only from require. The
    // script turns the module's path into a search pattern by replacing the file name with "?.so".
    LuaState other;
    setGlobalString(other.L, "torvanePath", TORVANE_MODULE);
    EXPECT_TRUE(runLua(other.L, R"(
        package.cpath = torvanePath:gsub("Torvane%.so$", "?.so")
        local t = require "Torvane"
        assert(t == Torvane and type(t.finish) == "function")
        t.start() t.finish()
    )"));
    // The path found is that of the library already loaded, so require opens it without a second
    // round of requests.
    EXPECT_EQ(cockpit_standin_request_count(), requestsPerLoad);
    EXPECT_EQ(cockpit_standin_update_count(), updatesPerFrame);
}

// Every slot gets a recognisable contact, so each update's handle can be
// checked against the request for that slot and field.
class TorvaneHandleModes : public TorvaneTest, public ::testing::WithParamInterface<int> {
    // Replaces the fixture's SetUp rather than adding to it, so the module is loaded once, in the
    // handle mode under test.
    void SetUp() override { load(GetParam()); }
};

TEST_P(TorvaneHandleModes, EveryUpdateGoesThroughTheHandleTheHostGaveForItsName)
{
    // The fractions 0.25, 0.5 and 0.75 are exact in binary, so the values can be compared with
    // EXPECT_EQ. Within a slot, id, type and coordinates all differ, so a value sent to the wrong
    // field shows up.
    const std::vector<Contact> contacts =
        numberedContacts(0, static_cast<int>(slotCount) - 1,
                         [](double i) { return Contact{1000 + i, i, i + 0.25, i + 0.5, i + 0.75}; });
    ASSERT_TRUE(sendFrame(contacts));
    ASSERT_EQ(cockpit_standin_request_count(), requestsPerLoad);
    // The model gets the same calls as the module and supplies the expected frame. frameDifference
    // returns an empty string when the logged updates agree with it.
    exporter_model::Exporter model;
    model.start();
    for (const Contact& c : contacts)
        model.sendData(static_cast<long long>(c[0]), static_cast<long long>(c[1]), c[2], c[3], c[4]);
    const StandinControl host = linkedStandinControl();
    EXPECT_EQ(frameDifference(host, 0, parameterHandles(host), model.finish()), "");

    const PublishedFrame frame = lastPublishedFrame();
    for (std::size_t i = 0; i < slotCount; ++i) {
        const double n = static_cast<double>(i);
        EXPECT_EQ(frame.slots[i].id, 1000 + n);
        EXPECT_EQ(frame.slots[i].x, n + 0.25);
        EXPECT_EQ(frame.slots[i].y, n + 0.5);
        EXPECT_EQ(frame.slots[i].z, n + 0.75);
        EXPECT_EQ(frame.slots[i].type, n);
    }
    EXPECT_EQ(frame.updateFlag, 1.0);

    // Handles tell parameters apart only in the distinct mode. In the other two, request 0 has the
    // same handle as the rest, so the test checks instead that the host gave the one expected
    // answer to all requests.
    if (GetParam() == cockpitStandinDistinctHandles) {
        void* crosstalk = cockpit_standin_request_handle(0);
        for (std::size_t u = 0; u < updatesPerFrame; ++u)
            EXPECT_NE(cockpit_standin_update_handle(u), crosstalk) << "CROSSTALKTEST was written";
    } else {
        void* answer = GetParam() == cockpitStandinNullHandles ? nullptr : cockpit_standin_shared_handle();
        for (std::size_t r = 0; r < cockpit_standin_request_count(); ++r)
            EXPECT_EQ(cockpit_standin_request_handle(r), answer);
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, TorvaneHandleModes,
                         ::testing::Values(cockpitStandinDistinctHandles, cockpitStandinNullHandles,
                                           cockpitStandinSameHandle));

TEST(TorvaneLifecycle, UnloadMakesNoHostCallAndFreesTheListsAndReloadRegistersAgain)
{
    cockpit_standin_reset(cockpitStandinDistinctHandles);
    const long liveBefore = allocation_hook::live();
    for (std::size_t load = 1; load <= 3; ++load) {
        void* module = loadLibrary(TORVANE_MODULE);
        EXPECT_GT(allocation_hook::live(), liveBefore) << "the handle lists live while loaded";
        EXPECT_EQ(cockpit_standin_request_count(), requestsPerLoad * load);
        unloadLibrary(module);
        EXPECT_FALSE(isLoaded(TORVANE_MODULE));
        EXPECT_EQ(allocation_hook::live(), liveBefore) << "unload left allocations behind";
        EXPECT_EQ(cockpit_standin_request_count(), requestsPerLoad * load) << "unload requested a handle";
        EXPECT_EQ(cockpit_standin_update_count(), 0u) << "unload wrote a parameter";
    }
    // The log now holds three loads end to end. Starting at load * requestsPerLoad checks that
    // each reload asked for the same names in the same order.
    for (std::size_t load = 0; load < 3; ++load)
        EXPECT_EQ(requestLogDifference(linkedStandinControl(), load * requestsPerLoad), "") << "load " << load + 1;
}

// The N-th allocation of the load fails, for every N until the load needs
// no more: the host process survives, nothing leaks, and the exporter is
// inert but its Lua functions still run.
TEST(TorvaneLifecycle, AnAllocationFailureDuringLoadLeavesAnInertExporter)
{
    // Built before the hook is armed, so that making this string is not among the allocations
    // counted.
    const std::string modulePath = TORVANE_MODULE;
    long failAt = 1;
    // Has no upper limit of its own: it ends with the first load that finishes before reaching
    // allocation failAt, when failed() is false.
    for (;; ++failAt) {
        cockpit_standin_reset(cockpitStandinDistinctHandles);
        const long liveBefore = allocation_hook::live();
        // Armed just before the load and disarmed just after, so that allocations by the test and
        // by Lua do not use up the count.
        allocation_hook::arm(failAt);
        void* module = loadLibrary(modulePath);
        allocation_hook::disarm();
        ASSERT_NE(module, nullptr) << "the load failed at allocation " << failAt;
        const bool failed = allocation_hook::failed();
        if (failed) {
            // A load that fails halfway must give back the lists it had already made at once,
            // without waiting for the unload.
            EXPECT_EQ(allocation_hook::live(), liveBefore) << "allocation " << failAt << " failed and the lists stayed";
        }
        const std::size_t requests = cockpit_standin_request_count();
        {
            // The inner scope closes the Lua state before the module is unloaded, and before live
            // allocations are compared with the count taken at the start.
            LuaState state;
            openModule(state.L, TORVANE_MODULE, TORVANE_OPEN);
            // Sixty contacts exceed the slots, so the limit is tried on an inert exporter too. The
            // two finishes account for two frames of updates after a good load, and none after a
            // failed one.
            EXPECT_TRUE(runLua(state.L, "Torvane.ExportInit('x', 1) Torvane.setUpdateRate(0.1) Torvane.start() "
                                        "for i = 1, 60 do Torvane.sendData(i, 1, i, i, i) end "
                                        "Torvane.finish() Torvane.finish()"));
        }
        // Opening the module from Lua neither repeats nor completes a load that failed.
        EXPECT_EQ(cockpit_standin_request_count(), requests);
        EXPECT_EQ(cockpit_standin_update_count(), failed ? 0u : 2 * updatesPerFrame) << "allocation " << failAt;
        unloadLibrary(module);
        EXPECT_EQ(allocation_hook::live(), liveBefore);
        if (!failed) {
            EXPECT_EQ(requests, requestsPerLoad);
            break;
        }
    }
    // The loop stops one past the last allocation: a load with just eight would end at 9. A larger
    // value therefore means at least nine allocations.
    EXPECT_GT(failAt, 9) << "the load should allocate its eight lists and the longer names";
    RecordProperty("allocationFailuresSurvived", std::to_string(failAt - 1));
}

namespace {

#ifdef UNDER_SANITIZERS
// A constant rather than an #ifdef in the test keeps the memory check compiled in both kinds of
// build.
constexpr bool underSanitizers = true;
#else
constexpr bool underSanitizers = false;
#endif

// The second number in statm is the resident size in pages, which is scaled by the page size: 4096
// bytes make 4 KiB per page. The result is 0 if the file cannot be opened or read.
long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void loadAndUnload(const std::string& path)
{
    cockpit_standin_reset(cockpitStandinDistinctHandles);
    void* module = loadLibrary(path);
    ASSERT_EQ(cockpit_standin_request_count(), requestsPerLoad) << "the load sequence did not run";
    unloadLibrary(module);
}

} // namespace

TEST(TorvaneLifecycle, AThousandLoadsAndUnloadsLeaveNothingBehind)
{
    const std::string path = TORVANE_MODULE;
    // Warm-up rounds, so that memory the loader and allocator take once and then keep is not
    // counted as growth.
    for (int i = 0; i < 50; ++i)
        loadAndUnload(path);
    const long liveBefore = allocation_hook::live();
    const long residentBefore = residentKiB();
    for (int i = 0; i < 1000; ++i) {
        loadAndUnload(path);
        // Stops at the first failed cycle instead of reporting the same failure up to a thousand
        // times.
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_FALSE(isLoaded(path));
    EXPECT_EQ(allocation_hook::live(), liveBefore);
    const long growth = residentKiB() - residentBefore;
    RecordProperty("residentGrowthKiB", std::to_string(growth));
    // AddressSanitizer holds freed memory in quarantine, and finds leaks itself.
    if (!underSanitizers) {
        // The limit leaves room for allocator noise but not for a steady loss: one 4 KiB page per
        // cycle would add up to 4000 KiB.
        EXPECT_LT(growth, 1024) << "resident memory grew by " << growth << " KiB over 1000 cycles";
    }
}
