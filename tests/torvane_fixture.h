// A freshly loaded Torvane over the stand-in host, and the host's view of
// the frames it publishes.
#pragma once

#include "host_standin/cockpit_standin.h"
#include "lua_harness.h"
#include "exporter_model.h"
#include "standin_control.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

constexpr std::size_t slotCount = 50;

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


class TorvaneTest : public ::testing::Test {
protected:
    void SetUp() override { load(cockpitStandinDistinctHandles); }
    void TearDown() override { unload(); }

    void load(int handleMode);
    void unload();
    ::testing::AssertionResult lua(const std::string& code) { return runLua(state->L, code); }

    // One frame through Lua: start, a sendData per contact
    // {id, type, x, y, z}, finish.
    ::testing::AssertionResult sendFrame(std::initializer_list<std::array<double, 5>> contacts);

    void* module = nullptr;
    std::unique_ptr<LuaState> state;
};
