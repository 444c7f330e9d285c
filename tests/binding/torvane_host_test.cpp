// Torvane in a process that does not link the host library: the host is
// absent, lacks an entry point, or comes and goes by dlopen.
#include "exporter_model.h"
#include "lua_harness.h"
#include "standin_control.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char hostSoname[] = "libCockpitBase.so";

// The stand-in host, loaded by path, read through its control interface.
struct StandinHost {
    explicit StandinHost(const std::string& path) : library(loadLibrary(path))
    {
        std::string missing;
        control = bindStandinControl([this](const char* name) { return dlsym(library, name); }, missing);
        EXPECT_EQ(missing, "") << "the stand-in's control interface";
    }
    ~StandinHost() { close(); }
    void close()
    {
        unloadLibrary(library);
        library = nullptr;
    }
    std::size_t requests() const { return control.requestCount(); }
    std::size_t updates() const { return control.updateCount(); }

    void* library;
    StandinControl control{};
};

void runFrames(const std::string& modulePath)
{
    LuaState state;
    openModule(state.L, modulePath, TORVANE_OPEN);
    EXPECT_TRUE(runLua(state.L, "Torvane.ExportInit('Torvane', 1) Torvane.setUpdateRate(0.1) "
                                "for f = 1, 3 do Torvane.start() "
                                "for i = 1, 55 do Torvane.sendData(i, 1, f, f, f) end Torvane.finish() end"));
}

} // namespace

// True when a fresh process would find the host library by its soname.
bool hostIsOnTheSearchPath()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(dlopen(hostSoname, RTLD_NOW) != nullptr ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(TorvaneWithoutHost, LoadsAndRunsFramesWithNoHostLibraryInTheProcess)
{
    ASSERT_TRUE(hostIsOnTheSearchPath()) << "run with the stand-in's folder in LD_LIBRARY_PATH, as ctest does";
    ASSERT_FALSE(isLoaded(hostSoname));
    void* module = loadLibrary(TORVANE_MODULE);
    ASSERT_FALSE(isLoaded(hostSoname)) << "loading Torvane loaded the host library";
    // A host that turns up after the load is not bound: the binding is made once.
    StandinHost host(STANDIN_HOST);
    runFrames(TORVANE_MODULE);
    EXPECT_EQ(host.requests(), 0u);
    EXPECT_EQ(host.updates(), 0u);
    unloadLibrary(module);
    EXPECT_EQ(host.updates(), 0u);
}

TEST(TorvaneWithoutHost, HostLackingAnEntryPointIsNeverCalled)
{
    for (const char* path : {HOST_WITHOUT_UPDATE, HOST_WITHOUT_GET}) {
        StandinHost host(path);
        void* module = loadLibrary(TORVANE_MODULE);
        runFrames(TORVANE_MODULE);
        EXPECT_EQ(host.requests(), 0u) << path;
        EXPECT_EQ(host.updates(), 0u) << path;
        unloadLibrary(module);
        host.close();
        EXPECT_FALSE(isLoaded(hostSoname));
    }
}

TEST(TorvaneWithoutHost, LoadingTorvaneDoesNotLengthenTheHostLibrarysLife)
{
    StandinHost host(STANDIN_HOST);
    void* module = loadLibrary(TORVANE_MODULE);
    EXPECT_EQ(host.requests(), requestsPerLoad);
    host.close();
    EXPECT_FALSE(isLoaded(hostSoname)) << "Torvane holds a reference on the host library";
    unloadLibrary(module);
}

TEST(TorvaneWithoutHost, EachLoadBindsAfreshToTheHostThenPresent)
{
    void* module = loadLibrary(TORVANE_MODULE);
    unloadLibrary(module);
    StandinHost host(STANDIN_HOST);
    module = loadLibrary(TORVANE_MODULE);
    runFrames(TORVANE_MODULE);
    EXPECT_EQ(host.requests(), requestsPerLoad);
    EXPECT_EQ(host.updates(), 3 * updatesPerFrame);
    unloadLibrary(module);
}
