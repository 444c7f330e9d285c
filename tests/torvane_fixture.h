// A freshly loaded Torvane over the stand-in host, and the host's view of
// the frames it publishes.
#pragma once

#include "host_standin/cockpit_standin.h"
#include "lua_harness.h"
#include "exporter_model.h"
#include "standin_control.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

constexpr std::size_t slotCount = exporter_model::slots;

// A contact as sendData takes it: {id, type, x, y, z}.
using Contact = std::array<double, 5>;

// The contacts `contact(i)` makes for i = first to last, as a Lua for loop
// would send them.
template <typename Make>
std::vector<Contact> numberedContacts(int first, int last, Make contact)
{
    std::vector<Contact> contacts;
    for (int i = first; i <= last; ++i)
        contacts.push_back(contact(static_cast<double>(i)));
    return contacts;
}

// `a` followed by `b`.
inline std::vector<Contact> operator+(std::vector<Contact> a, const std::vector<Contact>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The eight values the host received for one slot, in field order.
struct PublishedSlot {
    double id, x, y, z, type, vx, vy, vz;
};

struct PublishedFrame {
    std::array<PublishedSlot, slotCount> slots;
    double updateFlag;
};

// Frame `index` (0-based) of the host's update log.
PublishedFrame publishedFrame(std::size_t index);
PublishedFrame lastPublishedFrame();


class TorvaneTest : public ModuleTest {
protected:
    TorvaneTest() : ModuleTest(TORVANE_MODULE, TORVANE_OPEN) {}
    void SetUp() override { load(cockpitStandinDistinctHandles); }

    // The stand-in forgets everything and answers in `handleMode`; then
    // Torvane loads afresh.
    void load(int handleMode);
    void unload() { unloadModule(); }

    // One frame through Lua: start, a sendData per contact, finish.
    ::testing::AssertionResult sendFrame(const std::vector<Contact>& contacts);
};
