#include "torvane_fixture.h"

#include <cstdio>

PublishedFrame publishedFrame(std::size_t index)
{
    PublishedFrame frame{};
    const std::size_t first = index * updatesPerFrame;
    EXPECT_LE(first + updatesPerFrame, cockpit_standin_update_count()) << "no frame " << index;
    if (first + updatesPerFrame > cockpit_standin_update_count())
        return frame;
    for (std::size_t i = 0; i < slotCount; ++i) {
        const std::size_t u = first + 8 * i;
        frame.slots[i] = {cockpit_standin_update_value(u),     cockpit_standin_update_value(u + 1),
                          cockpit_standin_update_value(u + 2), cockpit_standin_update_value(u + 3),
                          cockpit_standin_update_value(u + 4), cockpit_standin_update_value(u + 5),
                          cockpit_standin_update_value(u + 6), cockpit_standin_update_value(u + 7)};
    }
    frame.updateFlag = cockpit_standin_update_value(first + 400);
    return frame;
}

PublishedFrame lastPublishedFrame()
{
    const std::size_t updates = cockpit_standin_update_count();
    EXPECT_EQ(updates % updatesPerFrame, 0u) << "a frame was cut short";
    EXPECT_GE(updates, updatesPerFrame);
    return publishedFrame(updates < updatesPerFrame ? 0 : updates / updatesPerFrame - 1);
}

void TorvaneTest::load(int handleMode)
{
    cockpit_standin_reset(handleMode);
    loadModule();
}

::testing::AssertionResult TorvaneTest::sendFrame(const std::vector<Contact>& contacts)
{
    std::string code = "Torvane.start()";
    for (const auto& c : contacts) {
        char call[200];
        std::snprintf(call, sizeof call, " Torvane.sendData(%.17g, %.17g, %.17g, %.17g, %.17g)", c[0], c[1], c[2], c[3],
                      c[4]);
        code += call;
    }
    return lua(code + " Torvane.finish()");
}
