// An independent model of the contact exporter as the host sees it: the
// parameters a load must request, in order, and what a frame's updates must
// be, given the calls a script made. Written from the exporter's documented
// behaviour, sharing no code with it; the Linux and Windows suites and the
// exporter fuzzer drive both with the same calls (tests/host_log.h compares
// them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace exporter_model {

constexpr int slots = 50;
constexpr const char* fields[] = {"ID", "X", "Y", "Z", "TYPE", "VX", "VY", "VZ"};

} // namespace exporter_model

// The host calls of one load (the handle requests: CROSSTALKTEST, every
// slot's fields, VISCONTACTUPDATE) and of one frame (the updates: every
// slot's fields, then VISCONTACTUPDATE), as the README gives them.
constexpr std::size_t updatesPerFrame = exporter_model::slots * std::size(exporter_model::fields) + 1;
constexpr std::size_t requestsPerLoad = updatesPerFrame + 1;

namespace exporter_model {

// The low 32 bits of a Lua integer, as a two's-complement value.
inline std::int32_t low32(long long value)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(value) & 0xffffffffu;
    return bits >= 0x80000000u ? static_cast<std::int32_t>(static_cast<std::int64_t>(bits) - 0x100000000LL)
                               : static_cast<std::int32_t>(bits);
}

constexpr const char* updateFlagName = "VISCONTACTUPDATE";

// The parameter of one field of a slot, field one of `fields`.
inline std::string slotParameter(int slot, const char* field)
{
    return "VIS_CONTACT" + std::to_string(slot) + field;
}

// The 401 parameters a frame writes, by their index in an Update: each
// slot's fields in the order of `fields`, then the update flag. The order
// they are written in is finish's (updatePosition).
inline const std::vector<std::string>& parameterNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int slot = 0; slot < slots; ++slot)
            for (const char* field : fields)
                all.push_back(slotParameter(slot, field));
        all.push_back(updateFlagName);
        return all;
    }();
    return names;
}

// The parameters a load requests, in the order it requests them: the
// crosstalk parameter, each slot's fields in the order of `fields`, then
// the update flag. Stated apart from the order a frame writes them in.
inline std::vector<std::string> requestNames()
{
    std::vector<std::string> names{"CROSSTALKTEST"};
    for (int slot = 0; slot < slots; ++slot)
        for (const char* field : fields)
            names.push_back(slotParameter(slot, field));
    names.push_back(updateFlagName);
    return names;
}

struct Update {
    int parameter; // index into parameterNames()
    double value;
};

struct Contact {
    std::int32_t id = 0;
    double x = 0, y = 0, z = 0;
    std::int32_t type = 0;
};

// An empty slot's id, and the time between frames until setUpdateRate.
constexpr int emptyId = -1;
constexpr double defaultInterval = 0.2;

struct Exporter {
    std::array<Contact, slots> current{};
    std::array<Contact, slots> previous{};
    int count = 0;
    double interval = defaultInterval;

    // Nothing published or sent yet: both frames are all empty slots at 0.
    Exporter()
    {
        for (Contact& c : previous)
            c.id = emptyId;
        for (Contact& c : current)
            c.id = emptyId;
    }

    void start()
    {
        for (Contact& c : current)
            c.id = emptyId;
        count = 0;
    }

    // Arguments as the Lua core converts them: integers for id and type.
    void sendData(long long id, long long type, double x, double y, double z)
    {
        if (count == slots)
            return;
        current[static_cast<std::size_t>(count)] = Contact{low32(id), x, y, z, low32(type)};
        ++count;
    }

    void setUpdateRate(double seconds) { interval = seconds; }

    std::vector<Update> finish()
    {
        constexpr int fieldCount = static_cast<int>(std::size(fields));
        std::vector<Update> updates;
        updates.reserve(fieldCount * slots + 1);
        std::array<std::array<double, 3>, slots> velocity{};
        for (int i = 0; i < slots; ++i) {
            velocity[i] = {0.0, 0.0, 0.0};
            for (int j = 0; j < slots; ++j) {
                if (previous[j].id != current[i].id)
                    continue;
                velocity[i] = {(current[i].x - previous[j].x) / interval, (current[i].y - previous[j].y) / interval,
                               (current[i].z - previous[j].z) / interval};
                break;
            }
        }
        for (int i = 0; i < slots; ++i) {
            const Contact& c = current[i];
            const double values[] = {double(c.id), c.x, c.y, c.z, double(c.type),
                                     velocity[i][0], velocity[i][1], velocity[i][2]};
            static_assert(std::size(values) == std::size(fields), "a value for each field");
            for (int f = 0; f < fieldCount; ++f)
                updates.push_back({fieldCount * i + f, values[f]});
        }
        previous = current;
        updates.push_back({fieldCount * slots, 1.0});
        return updates;
    }
};

// Where a parameter's update stands among a frame's updates (past the
// last for a name a frame does not write): the order finish writes them
// in, taken from a frame of a fresh exporter. Indexed once.
inline std::size_t updatePosition(const std::string& name)
{
    static const std::map<std::string, std::size_t> positions = [] {
        std::map<std::string, std::size_t> index;
        const std::vector<Update> frame = Exporter().finish();
        for (std::size_t u = 0; u < frame.size(); ++u)
            index[parameterNames()[static_cast<std::size_t>(frame[u].parameter)]] = u;
        return index;
    }();
    const auto found = positions.find(name);
    return found != positions.end() ? found->second : positions.size();
}

} // namespace exporter_model
