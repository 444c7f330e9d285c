// The parameter names the host must receive while Torvane loads, in order:
// shared by the Linux and the Windows suites.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The host calls of one load (the handle requests) and of one frame (the
// updates), as the README gives them.
constexpr std::size_t requestsPerLoad = 402;
constexpr std::size_t updatesPerFrame = 401;

inline std::vector<std::string> expectedRequestNames()
{
    const char* suffixes[] = {"ID", "X", "Y", "Z", "TYPE", "VX", "VY", "VZ"};
    std::vector<std::string> names{"CROSSTALKTEST"};
    for (int slot = 0; slot < 50; ++slot)
        for (const char* suffix : suffixes)
            names.push_back("VIS_CONTACT" + std::to_string(slot) + suffix);
    names.push_back("VISCONTACTUPDATE");
    return names;
}
