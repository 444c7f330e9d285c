// Torvane.dll under Wine: it binds the stand-in host through
// GetModuleHandleW and GetProcAddress, publishes frames, stays inert without
// a whole host or when memory runs out during its load, and unloads cleanly.
#include "allocation_control.h"
#include "host_log.h"
#include "windows_module.h"

#include <cstdint>
#include <random>

// Found by the test build of Torvane.dll, whose allocations it counts.
extern "C" {
__declspec(dllexport) AllocationControl torvaneAllocationControl = {0, 0, 0, 0};
}

namespace {

// Two frames of ten contacts beyond the slots each time.
void runFrames(Module& torvane)
{
    torvane.call("ExportInit", {});
    torvane.call("setUpdateRate", {0.2});
    for (int frame = 0; frame < 2; ++frame) {
        torvane.call("start", {});
        for (int i = 0; i < exporter_model::slots + 10; ++i)
            torvane.call("sendData", {double(i), 1, double(frame), 2, 3});
        torvane.call("finish", {});
    }
}

} // namespace

TEST(TorvaneDll, WithoutTheHostLibraryIsInertAndLoadsNone)
{
    ASSERT_FALSE(loaded(L"CockpitBase.dll"));
    Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    EXPECT_FALSE(loaded(L"CockpitBase.dll")) << "loading Torvane loaded the host library";
    // Loaded after Torvane, the host is not bound, and sees no call.
    Host host;
    runFrames(torvane);
    torvane.close();
    EXPECT_EQ(host.requestCount(), 0u);
    EXPECT_EQ(host.updateCount(), 0u);
}

TEST(TorvaneDll, AHostLibraryLackingAnEntryPointIsNeverCalled)
{
    for (const wchar_t* path : {L"host_without_get\\CockpitBase.dll", L"host_without_update\\CockpitBase.dll"}) {
        Host host(path);
        Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");
        runFrames(torvane);
        torvane.close();
        EXPECT_EQ(host.requestCount(), 0u) << "no request through either entry point";
        EXPECT_EQ(host.updateCount(), 0u);
        host.close();
        EXPECT_FALSE(loaded(L"CockpitBase.dll"));
    }
}

TEST(TorvaneDll, RegistersEveryParameterAndPublishesFrames)
{
    Host host;
    Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");

    ASSERT_EQ(host.requestCount(), requestsPerLoad);
    EXPECT_EQ(requestLogDifference(host), "");
    EXPECT_EQ(host.updateCount(), 0u) << "the load writes nothing";

    const char* order[] = {"ExportInit", "start", "finish", "sendData", "setUpdateRate"};
    int registered = 0;
    for (const luaL_Reg* r = torvane.state.registered; r != nullptr && r->name != nullptr; ++r, ++registered) {
        EXPECT_TRUE(registered < 5 && std::strcmp(r->name, order[registered]) == 0) << r->name;
    }
    EXPECT_EQ(registered, 5);

    // The moved contact of the worked example, and an identifier of 2^32 + 5.
    torvane.call("start", {});
    for (double id : {1, 2, 3})
        torvane.call("sendData", {id, 0, 0, 0, 0});
    torvane.call("sendData", {17, 4, 100, 50, 10});
    EXPECT_TRUE(torvane.call("finish", {}).empty()) << "finish returns nothing";
    torvane.call("start", {});
    torvane.call("sendData", {17, 4, 102, 50, 9});
    torvane.call("sendData", {4294967301.0, 4294967295.0, 1, 1, 1});
    torvane.call("finish", {});

    ASSERT_EQ(host.updateCount(), 2 * updatesPerFrame);
    const std::vector<void*> handles = parameterHandles(host);
    for (std::size_t u = 0; u < host.updateCount(); ++u) {
        EXPECT_EQ(host.updateHandle(u), handles[u % updatesPerFrame]) << "update " << u;
    }
    // The second frame's value of a parameter, where the model says the frame writes it.
    auto published = [&](const std::string& name) {
        return host.updateValue(updatesPerFrame + exporter_model::updatePosition(name));
    };
    using exporter_model::slotParameter;
    const double slot0[] = {17, 102, 50, 9, 4, 10, 0, -5};
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(published(slotParameter(0, exporter_model::fields[f])), slot0[f]) << "worked example, field " << f;
    }
    EXPECT_EQ(published(slotParameter(1, "ID")), 5) << "the low 32 bits of the identifier";
    EXPECT_EQ(published(slotParameter(1, "TYPE")), -1) << "the low 32 bits of the type, signed";
    EXPECT_EQ(published(exporter_model::updateFlagName), 1.0);

    const std::size_t requests = host.requestCount(), updates = host.updateCount();
    torvane.close();
    EXPECT_FALSE(loaded(L"Torvane.dll"));
    EXPECT_EQ(host.requestCount(), requests) << "unload makes no host call";
    EXPECT_EQ(host.updateCount(), updates) << "unload makes no host call";
}

TEST(TorvaneDll, EachLoadRegistersAgainAndHoldsNoReferenceOnTheHost)
{
    Host host;
    {
        Module first(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    }
    Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    EXPECT_EQ(host.requestCount(), 2 * requestsPerLoad);
    host.close();
    EXPECT_FALSE(loaded(L"CockpitBase.dll")) << "Torvane lengthens the host library's life";
}

// The DLL against the Linux suite's model of the exporter: a seeded random
// sequence of frames (more contacts than slots, repeated, moved and lost
// identifiers, frames without start, a second finish, odd intervals), every
// update's handle and value compared to the bit.
TEST(TorvaneDll, AgreesWithTheExporterModel)
{
    Host host;
    Module torvane(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    ASSERT_EQ(host.requestCount(), requestsPerLoad);
    ASSERT_EQ(requestLogDifference(host), "");
    const std::vector<void*> handles = parameterHandles(host);
    exporter_model::Exporter model;
    std::mt19937_64 random(7);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    // Mostly finite intervals, whose quotients show any change of formula.
    const double intervals[] = {0.2, 0.1, 0.3, 0.07, 1.0 / 30, -0.3, 0.2, 0.3, 0.0, -1 / HUGE_VAL, NAN};
    std::size_t checked = 0;
    for (int frame = 0; frame < 60; ++frame) {
        if (pick(8) != 0) {
            torvane.call("start", {});
            model.start();
        }
        const std::size_t contacts = pick(5) == 0 ? exporter_model::slots - 5 + pick(20) : pick(20);
        for (std::size_t c = 0; c < contacts; ++c) {
            const double id = pick(6) == 0 ? 4294967296.0 + double(pick(3)) : double(pick(12)) - 1;
            const double type = double(pick(9)), x = uniform(-5000, 5000), y = double(pick(64)), z = uniform(-1, 1);
            torvane.call("sendData", {id, type, x, y, z});
            model.sendData(static_cast<long long>(id), static_cast<long long>(type), x, y, z);
        }
        if (pick(4) == 0) {
            const double interval = intervals[pick(std::size(intervals))];
            torvane.call("setUpdateRate", {interval});
            model.setUpdateRate(interval);
        }
        for (int again = pick(10) == 0 ? 2 : 1; again > 0; --again) {
            torvane.call("finish", {});
            const std::vector<exporter_model::Update> expected = model.finish();
            ASSERT_EQ(frameDifference(host, checked, handles, expected), "") << "frame " << frame;
            checked += expected.size();
        }
    }
}

// The test build of Torvane.dll counts its allocations in torvaneAllocationControl.
TEST(TorvaneDll, FreesItsHandleListsAtFreeLibrary)
{
    Host host;
    torvaneAllocationControl = {0, 0, 0, 0};
    Module torvane(L"allocation_hook\\Torvane.dll", "luaopen_Torvane", "Torvane");
    EXPECT_EQ(host.requestCount(), requestsPerLoad);
    EXPECT_GT(torvaneAllocationControl.live, 0) << "the handle lists live while loaded";
    runFrames(torvane);
    torvane.close();
    EXPECT_EQ(torvaneAllocationControl.live, 0) << "FreeLibrary left allocations behind";
}

// The N-th allocation of the load fails, for every N until the load needs
// no more: the host survives, the exporter is inert and nothing leaks.
TEST(TorvaneDll, AnAllocationFailureAnywhereInTheLoadLeavesAnInertExporter)
{
    long failAt = 1;
    for (;; ++failAt) {
        Host host;
        torvaneAllocationControl = {failAt, 0, 0, 0};
        Module torvane(L"allocation_hook\\Torvane.dll", "luaopen_Torvane", "Torvane");
        ASSERT_NE(torvane.library, nullptr) << "the load failed at allocation " << failAt;
        const bool failed = torvaneAllocationControl.failed != 0;
        if (failed) {
            EXPECT_EQ(torvaneAllocationControl.live, 0) << "allocation " << failAt << " failed and the lists stayed";
        }
        EXPECT_LE(host.requestCount(), requestsPerLoad);
        runFrames(torvane);
        EXPECT_EQ(host.updateCount(), failed ? 0u : 2 * updatesPerFrame) << "allocation " << failAt;
        torvane.close();
        EXPECT_EQ(torvaneAllocationControl.live, 0) << "allocation " << failAt;
        if (!failed || HasFailure())
            break;
    }
    EXPECT_GT(failAt, 9) << "the load should allocate its eight lists and the longer names";
    RecordProperty("allocationFailuresSurvived", std::to_string(failAt - 1));
    std::printf("the load survived a failure at each of its %ld allocations\n", failAt - 1);
}
