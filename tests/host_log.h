// What the host received, against the exporter model: the one comparison of
// the request log and of each frame's updates, for every driver (the Linux
// and Windows suites, the exporter fuzzer). Each returns an empty string
// when they agree, else what differs first.
#pragma once

#include "bits.h"
#include "exporter_model.h"
#include "standin_control.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The requests of one load, from request `first` on, against the model's
// names in order. Requests after the load's are another question.
inline std::string requestLogDifference(const StandinControl& host, std::size_t first = 0)
{
    const std::vector<std::string> names = exporter_model::requestNames();
    const std::size_t count = host.requestCount();
    if (count < first + names.size())
        return std::to_string(count > first ? count - first : 0) + " requests, expected " +
               std::to_string(names.size());
    for (std::size_t r = 0; r < names.size(); ++r)
        if (names[r] != host.requestName(first + r))
            return "request " + std::to_string(r) + " is " + host.requestName(first + r) + ", expected " + names[r];
    return "";
}

// The handle the host issued for each parameter a frame writes, in the
// order of exporter_model::parameterNames(), read from its request log by
// name (the last request of a name wins).
inline std::vector<void*> parameterHandles(const StandinControl& host)
{
    std::map<std::string, void*> byName;
    for (std::size_t r = 0; r < host.requestCount(); ++r)
        byName[host.requestName(r)] = host.requestHandle(r);
    std::vector<void*> handles;
    for (const std::string& name : exporter_model::parameterNames())
        handles.push_back(byName.count(name) != 0 ? byName.at(name) : nullptr);
    return handles;
}

// The host's updates from `first` on, against the model's updates of a
// frame: as many, each through its parameter's handle, each value to the bit.
inline std::string frameDifference(const StandinControl& host, std::size_t first, const std::vector<void*>& handles,
                                   const std::vector<exporter_model::Update>& expected)
{
    if (host.updateCount() != first + expected.size())
        return std::to_string(host.updateCount() - first) + " updates, expected " + std::to_string(expected.size());
    for (std::size_t u = 0; u < expected.size(); ++u) {
        const std::string& name = exporter_model::parameterNames()[expected[u].parameter];
        if (host.updateHandle(first + u) != handles[expected[u].parameter])
            return "update " + std::to_string(u) + " went through the wrong handle: it should write " + name;
        const double got = host.updateValue(first + u);
        if (!sameBits(expected[u].value, got)) {
            char text[120];
            std::snprintf(text, sizeof text, ": expected %.17g, got %.17g", expected[u].value, got);
            return name + text;
        }
    }
    return "";
}
