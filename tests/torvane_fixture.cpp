/*
 * Drives the module through Lua and reads the host's flat update log back as frames. A frame is
 * updatesPerFrame consecutive updates, so frame n starts at n * updatesPerFrame and the model
 * gives each field's place within it. Tests load first, then send, then read.
 */
#include "torvane_fixture.h"

#include <cstdio>

PublishedFrame publishedFrame(std::size_t index)
{
    PublishedFrame frame{};
    const std::size_t first = index * updatesPerFrame;
    EXPECT_LE(first + updatesPerFrame, cockpit_standin_update_count()) << "no frame " << index;
    // EXPECT_LE reports but does not return, so the early exit keeps the reads inside the log.
    if (first + updatesPerFrame > cockpit_standin_update_count())
        return frame;
    // Each value found where the model says the frame writes it.
    auto value = [first](int slot, const char* field) {
        return cockpit_standin_update_value(first + exporter_model::updatePosition(exporter_model::slotParameter(slot, field)));
    };
    for (int i = 0; i < static_cast<int>(slotCount); ++i)
        frame.slots[i] = {value(i, "ID"),   value(i, "X"),  value(i, "Y"),  value(i, "Z"),
                          value(i, "TYPE"), value(i, "VX"), value(i, "VY"), value(i, "VZ")};
    frame.updateFlag = cockpit_standin_update_value(first + exporter_model::updatePosition(exporter_model::updateFlagName));
    return frame;
}

PublishedFrame lastPublishedFrame()
{
    const std::size_t updates = cockpit_standin_update_count();
    EXPECT_EQ(updates % updatesPerFrame, 0u) << "a frame was cut short";
    EXPECT_GE(updates, updatesPerFrame);
    // Two whole frames give index 1. Below one frame the unsigned subtraction would wrap, so index
    // 0 is asked for and reported as absent.
    return publishedFrame(updates < updatesPerFrame ? 0 : updates / updatesPerFrame - 1);
}

void TorvaneTest::load(int handleMode)
{
    // Reset comes first because loading itself makes requests, which a later reset would erase.
    cockpit_standin_reset(handleMode);
    loadModule();
}

::testing::AssertionResult TorvaneTest::sendFrame(const std::vector<Contact>& contacts)
{
    std::string code = "Torvane.start()";
    for (const auto& c : contacts) {
        char call[200];
        // Seventeen significant digits bring every finite double back unchanged when Lua parses
        // the text.
        std::snprintf(call, sizeof call, " Torvane.sendData(%.17g, %.17g, %.17g, %.17g, %.17g)", c[0], c[1], c[2], c[3],
                      c[4]);
        code += call;
    }
    return lua(code + " Torvane.finish()");
}
