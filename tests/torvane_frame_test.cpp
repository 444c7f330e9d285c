// Frames as a cockpit script runs them, checked against what the host got.
#include "torvane_fixture.h"

#include <cmath>
#include <limits>

namespace {

// NaN is unequal to itself, so an expectation on it goes through sameDouble or std::isnan.
// EXPECT_EQ would fail even on the right result.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Stands in for Lua's math.huge on the C++ side. Dividing -1 by it gives -0.0, one of the
// intervals tried below.
constexpr double inf = std::numeric_limits<double>::infinity();

} // namespace

TEST_F(TorvaneTest, ContactThatMovedSlotIsMatchedByIdentifier)
{
    // Three other contacts come first, so id 17 sits in slot 3 here and in slot 0 of the next
    // frame. Matching by slot would compare it with id 90 at (1, 1, 1) and give vx = (102 - 1) /
    // 0.2 = 505. Matching by id gives (102 - 100) / 0.2 = 10.
    ASSERT_TRUE(sendFrame(numberedContacts(0, 2, [](double i) { return Contact{90 + i, 1, 1, 1, 1}; }) +
                          std::vector<Contact>{{17, 4, 100, 50, 10}}));
    ASSERT_TRUE(sendFrame({{17, 4, 102, 50, 9}}));
    const PublishedSlot slot = lastPublishedFrame().slots[0];
    EXPECT_EQ(slot.id, 17.0);
    EXPECT_EQ(slot.x, 102.0);
    EXPECT_EQ(slot.y, 50.0);
    EXPECT_EQ(slot.z, 9.0);
    EXPECT_EQ(slot.type, 4.0);
    EXPECT_EQ(slot.vx, 10.0);
    // EXPECT_EQ takes -0 for 0, so where the sign of a zero velocity matters the tests use
    // sameDouble.
    EXPECT_TRUE(sameDouble(0.0, slot.vy));
    EXPECT_EQ(slot.vz, -5.0);
}

TEST_F(TorvaneTest, VelocityIsOneSubtractionAndOneDivision)
{
    // 0.7 / 0.2 and 0.7 * (1 / 0.2) differ in the last bit.
    ASSERT_NE(bitsOf(0.7 / 0.2), bitsOf(0.7 * (1 / 0.2)));
    // The y values need full double precision. Doubles near 1e16 are 2 apart, so 1e16 + 2 is exact
    // and the difference is exactly 2. A pass through float would lose it.
    ASSERT_TRUE(sendFrame({{5, 0, 0.1, 1e16, -3}}));
    ASSERT_TRUE(sendFrame({{5, 0, 0.8, 1e16 + 2, -3.7}}));
    const PublishedSlot slot = lastPublishedFrame().slots[0];
    // The expected values repeat the same subtraction and division on the same doubles, so
    // rounding falls the same way and the results can be compared to the last bit.
    EXPECT_TRUE(sameDouble((0.8 - 0.1) / 0.2, slot.vx));
    EXPECT_TRUE(sameDouble((1e16 + 2 - 1e16) / 0.2, slot.vy));
    EXPECT_TRUE(sameDouble((-3.7 - -3.0) / 0.2, slot.vz));
}

// sendData takes the type second, while PublishedSlot holds it after the position. The first
// contact has a different value in each field, so two swapped fields would show.
TEST_F(TorvaneTest, SendDataFillsSlotsInCallOrder)
{
    ASSERT_TRUE(sendFrame({{7, 3, 1.5, 2.5, 3.5}, {8, 4, -1, -2, -3}}));
    const PublishedFrame frame = lastPublishedFrame();
    EXPECT_EQ(frame.slots[0].id, 7.0);
    EXPECT_EQ(frame.slots[0].type, 3.0);
    EXPECT_EQ(frame.slots[0].x, 1.5);
    EXPECT_EQ(frame.slots[0].y, 2.5);
    EXPECT_EQ(frame.slots[0].z, 3.5);
    EXPECT_EQ(frame.slots[1].id, 8.0);
    EXPECT_EQ(frame.slots[1].z, -3.0);
    // An id of -1 marks a slot that no sendData filled in this frame.
    for (std::size_t i = 2; i < slotCount; ++i)
        EXPECT_EQ(frame.slots[i].id, -1.0) << "slot " << i;
    EXPECT_EQ(frame.updateFlag, 1.0);
}

// Starting a frame empties slots by setting the id to -1, while position and type stay as they
// were. Velocities are still worked out for empty slots, by the same search for an equal id, here
// -1. Slot 3 thus keeps x = 30 and publishes (30 - 0) / 0.2 = 150, measured from the untouched
// slot 10.
TEST_F(TorvaneTest, ShorterFrameLeavesEmptySlotsWithTheirLastPositions)
{
    ASSERT_TRUE(sendFrame(numberedContacts(0, 9, [](double i) { return Contact{i + 1, 20 + i, 10 * i, 1, 2}; })));
    ASSERT_TRUE(sendFrame(numberedContacts(0, 2, [](double i) { return Contact{i + 1, 20 + i, 10 * i + 1, 1, 2}; })));
    const PublishedFrame frame = lastPublishedFrame();
    for (std::size_t i = 3; i < 10; ++i) {
        EXPECT_EQ(frame.slots[i].id, -1.0);
        EXPECT_EQ(frame.slots[i].x, 10.0 * static_cast<double>(i));
        EXPECT_EQ(frame.slots[i].type, 20.0 + static_cast<double>(i));
        // Empty slots match the first empty slot of the previous frame:
        // slot 10, never filled, at the origin.
        EXPECT_EQ(frame.slots[i].vx, 10.0 * static_cast<double>(i) / 0.2);
        EXPECT_EQ(frame.slots[i].vy, 1 / 0.2);
    }
    // These slots were never filled. They too match previous slot 10, and 0 - 0 over 0.2 leaves
    // +0.
    for (std::size_t i = 10; i < slotCount; ++i) {
        EXPECT_EQ(frame.slots[i].id, -1.0);
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].vx));
    }
    // A filled slot is matched by its own id: contact 2 moved from x = 10 to 11, so vx is 1 / 0.2
    // = 5.
    EXPECT_EQ(frame.slots[1].vx, 1 / 0.2);
}

// The counterpart of the test above: the first frame fills the whole store, so the previous frame
// holds no id -1 for the later empty slots to match. They keep their old positions, but their
// velocity stays +0.
TEST_F(TorvaneTest, EmptySlotsWithoutAnEmptyPreviousSlotGetNoVelocity)
{
    // Ids run from 0 to the last slot's index, so none of them is -1 and contact i lies in slot i
    // at x = i.
    const int last = static_cast<int>(slotCount) - 1;
    ASSERT_TRUE(sendFrame(numberedContacts(0, last, [](double i) { return Contact{i, 0, i, i, i}; })));
    ASSERT_TRUE(sendFrame({{3, 0, 4, 3, 3}}));
    const PublishedFrame frame = lastPublishedFrame();
    // Contact 3 moved from slot 3 to slot 0 and from x = 3 to x = 4.
    EXPECT_EQ(frame.slots[0].vx, 1 / 0.2);
    for (std::size_t i = 1; i < slotCount; ++i) {
        EXPECT_EQ(frame.slots[i].id, -1.0);
        EXPECT_EQ(frame.slots[i].x, static_cast<double>(i));
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].vx));
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].vz));
    }
}

TEST_F(TorvaneTest, DuplicatesMatchTheLowestPreviousSlotAndTypeIsIgnored)
{
    // Id 5 stands in slot 1 at x = 10 and in slot 3 at x = 20. Both later contacts with id 5 must
    // be measured from slot 1, giving 11 - 10 = 1 and 12 - 10 = 2. Slot 3 would give -9 and -8.
    ASSERT_TRUE(sendFrame({{9, 1, 0, 0, 0}, {5, 1, 10, 0, 0}, {9, 1, 0, 0, 0}, {5, 1, 20, 0, 0}}));
    ASSERT_TRUE(sendFrame({{5, 7, 11, 0, 0}, {6, 1, 1, 1, 1}, {5, 8, 12, 0, 0}}));
    const PublishedFrame frame = lastPublishedFrame();
    EXPECT_EQ(frame.slots[0].vx, 1 / 0.2);
    EXPECT_EQ(frame.slots[2].vx, 2 / 0.2);
    // The type went from 1 to 7 without breaking the match, and the new type is the one published.
    EXPECT_EQ(frame.slots[0].type, 7.0);
    // A contact the previous frame did not hold starts at rest.
    EXPECT_TRUE(sameDouble(0.0, frame.slots[1].vx));
    EXPECT_TRUE(sameDouble(0.0, frame.slots[1].vy));
    EXPECT_TRUE(sameDouble(0.0, frame.slots[1].vz));
}

// finish publishes but does not move the fill position back. Without a start in between, the next
// sendData therefore takes the slot after the last one used, and the earlier contacts are
// published again.
TEST_F(TorvaneTest, FrameWithoutStartGoesOnFillingBehindTheLastOne)
{
    ASSERT_TRUE(sendFrame({{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}}));
    ASSERT_TRUE(lua("Torvane.sendData(3, 3, 3, 3, 3) Torvane.finish()"));
    const PublishedFrame frame = lastPublishedFrame();
    EXPECT_EQ(frame.slots[0].id, 1.0);
    EXPECT_EQ(frame.slots[1].id, 2.0);
    EXPECT_EQ(frame.slots[2].id, 3.0);
    EXPECT_EQ(frame.slots[3].id, -1.0);
}

TEST_F(TorvaneTest, FinishTwicePublishesTheSameFrameAgain)
{
    // The update log has been empty since load, so this frame is entry 0 and the bare finish below
    // is entry 1.
    ASSERT_TRUE(sendFrame({{1, 1, 5, 5, 5}, {2, 1, 1, 1, 1}, {2, 1, 4, 1, 1}}));
    ASSERT_TRUE(lua("Torvane.finish()"));
    const PublishedFrame first = publishedFrame(0);
    const PublishedFrame second = publishedFrame(1);
    for (std::size_t i = 0; i < slotCount; ++i) {
        EXPECT_EQ(second.slots[i].id, first.slots[i].id);
        EXPECT_EQ(second.slots[i].x, first.slots[i].x);
        EXPECT_EQ(second.slots[i].type, first.slots[i].type);
    }
    // After publishing, finish makes the current frame the previous one. A second finish then
    // compares the frame with itself, and slot 0 gets (5 - 5) / 0.2 = 0.
    EXPECT_TRUE(sameDouble(0.0, second.slots[0].vx));
    EXPECT_TRUE(sameDouble(0.0, second.slots[1].vx));
    // Slots 1 and 2 share id 2, and both match slot 1, the lower one. Slot 2 therefore gets (4 -
    // 1) / 0.2 = 15 although nothing moved.
    EXPECT_EQ(second.slots[2].vx, 3 / 0.2) << "a duplicate takes its difference to the first slot of its id";

    // The positions still do not differ, so a zero interval divides 0 by 0. The division is not
    // skipped, and NaN reaches the host.
    ASSERT_TRUE(lua("Torvane.setUpdateRate(0) Torvane.finish()"));
    EXPECT_TRUE(std::isnan(lastPublishedFrame().slots[0].vx)) << "0 / 0";
}

TEST_F(TorvaneTest, EmptyFramePublishesAllFiftySlots)
{
    ASSERT_TRUE(sendFrame({{4, 6, 1, 2, 3}}));
    // A start and a finish with no contact between them still write a whole frame. Slot 0 loses
    // its id but keeps the position and type of contact 4.
    ASSERT_TRUE(sendFrame({}));
    const PublishedFrame frame = lastPublishedFrame();
    EXPECT_EQ(frame.slots[0].id, -1.0);
    EXPECT_EQ(frame.slots[0].x, 1.0);
    EXPECT_EQ(frame.slots[0].type, 6.0);
    for (std::size_t i = 1; i < slotCount; ++i) {
        EXPECT_EQ(frame.slots[i].id, -1.0);
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].x));
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].type));
    }
    EXPECT_EQ(frame.updateFlag, 1.0);
}

// Before any start both frames hold empty slots only: a frame finished
// without a start publishes the contacts sent and empty slots, no
// phantom contacts, and nothing gets a velocity from the first publish.
TEST_F(TorvaneTest, FirstFinishAfterLoadInventsNoContactAndNoVelocity)
{
    // Id 0 is the telling choice: if the previous frame began with zeroed ids instead of -1, this
    // contact would match one at the origin and get vx = 5 / 0.2 = 25.
    ASSERT_TRUE(lua("Torvane.sendData(0, 2, 5, 6, 7) Torvane.finish()"));
    const PublishedFrame frame = lastPublishedFrame();
    EXPECT_EQ(frame.slots[0].id, 0.0);
    EXPECT_EQ(frame.slots[0].x, 5.0);
    EXPECT_EQ(frame.slots[0].type, 2.0);
    for (std::size_t i = 0; i < slotCount; ++i) {
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].vx)) << "slot " << i;
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].vy)) << "slot " << i;
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].vz)) << "slot " << i;
    }
    for (std::size_t i = 1; i < slotCount; ++i) {
        EXPECT_TRUE(sameDouble(-1.0, frame.slots[i].id)) << "slot " << i << " is empty";
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].x));
        EXPECT_TRUE(sameDouble(0.0, frame.slots[i].type));
    }
    // Now the previous frame does hold id 0, at x = 5, so moving to 6 gives 1 / 0.2 = 5.
    ASSERT_TRUE(sendFrame({{0, 2, 6, 6, 7}}));
    EXPECT_EQ(lastPublishedFrame().slots[0].vx, 1 / 0.2) << "from the second frame on, id 0 is matched";
}

// At load the previous frame is all empty slots at 0: a first frame's
// contacts are not matched, its empty slots match previous slot 0.
TEST_F(TorvaneTest, FirstFrameAfterLoadMatchesOnlyEmptySlots)
{
    // Pairs a divisor with the velocity expected in empty slots, where the difference is 0 - 0: +0
    // for 0.2, and NaN for 0, -0 and NaN.
    struct Case {
        double interval;
        double emptySlotVelocity;
    };
    for (const Case c : {Case{0.2, 0.0}, Case{0.0, notANumber}, Case{-1 / inf, notANumber}, Case{notANumber, notANumber}}) {
        SCOPED_TRACE(c.interval);
        // The fixture has already loaded the module, and the interval and previous frame outlive a
        // finish. A fresh load per case puts the store back to its first-frame state.
        unload();
        load(cockpitStandinDistinctHandles);
        // Pushing the double through the Lua API keeps -0 and NaN exactly as they are, with no
        // conversion to source text.
        lua_pushnumber(state->L, c.interval);
        lua_setglobal(state->L, "interval");
        ASSERT_TRUE(lua("Torvane.setUpdateRate(interval) Torvane.start() Torvane.sendData(5, 1, 3, 4, 5) Torvane.finish()"));
        const PublishedFrame frame = lastPublishedFrame();
        // No division takes place for an unmatched contact, so it stays at +0 even where the empty
        // slots turn to NaN.
        EXPECT_TRUE(sameDouble(0.0, frame.slots[0].vx)) << "a contact has no match";
        for (std::size_t i = 1; i < slotCount; ++i) {
            EXPECT_TRUE(sameDouble(c.emptySlotVelocity, frame.slots[i].vx)) << "slot " << i;
            EXPECT_TRUE(sameDouble(c.emptySlotVelocity, frame.slots[i].vz)) << "slot " << i;
        }
    }
}

TEST_F(TorvaneTest, ContactsBeyondTheLastSlotAreDropped)
{
    // Ten more contacts than slots, followed by id 99. Slots must hold ids 1 to slotCount, which
    // shows that later contacts neither wrap round to slot 0 nor overwrite the last slot.
    const int beyond = static_cast<int>(slotCount) + 10;
    ASSERT_TRUE(sendFrame(numberedContacts(1, beyond, [](double i) { return Contact{i, i, i, i, i}; }) +
                          std::vector<Contact>{{99, 99, 99, 99, 99}}));
    PublishedFrame frame = lastPublishedFrame();
    for (std::size_t i = 0; i < slotCount; ++i)
        EXPECT_EQ(frame.slots[i].id, static_cast<double>(i + 1));
    EXPECT_EQ(cockpit_standin_update_count(), updatesPerFrame);

    // The count stays at the last slot across frames without start, and
    // start frees the slots.
    ASSERT_TRUE(lua("Torvane.sendData(77, 1, 1, 1, 1) Torvane.finish()"));
    // This is the third publish, hence index 2 below. Index 1 is the finish without a start, where
    // id 77 found no room.
    ASSERT_TRUE(sendFrame({{77, 1, 1, 1, 1}}));
    frame = publishedFrame(1);
    EXPECT_EQ(frame.slots[slotCount - 1].id, static_cast<double>(slotCount));
    frame = publishedFrame(2);
    EXPECT_EQ(frame.slots[0].id, 77.0);
    EXPECT_EQ(frame.slots[1].id, -1.0);
}

// The limit on slots must hold from load on, without a first start to set it up. The fill position
// also begins at slot 0, since id 1 lands there.
TEST_F(TorvaneTest, BeforeTheFirstStartContactsBeyondTheLastSlotAreDropped)
{
    ASSERT_TRUE(lua("for i = 1, " + std::to_string(slotCount + 5) +
                    " do Torvane.sendData(i, 0, 0, 0, 0) end Torvane.finish()"));
    const PublishedFrame frame = lastPublishedFrame();
    EXPECT_EQ(frame.slots[0].id, 1.0);
    EXPECT_EQ(frame.slots[slotCount - 1].id, static_cast<double>(slotCount));
}

// The argument is Lua source text pasted into the call, so it may be an expression, a quoted
// string or a table. The other field is the number the host should receive for it.
struct IntegerCase {
    const char* argument;
    double stored;
};

class TorvaneIntegerArguments : public TorvaneTest, public ::testing::WithParamInterface<IntegerCase> {};

// The number is cut towards zero, so -3.75 becomes -3, and then reduced to 32 bits read as signed:
// 2^32 + 5 leaves 5, and 2^31 becomes -2147483648. What Lua cannot read as a number counts as 0.
TEST_P(TorvaneIntegerArguments, IdentifierAndTypeKeepTheLow32BitsSigned)
{
    const std::string argument = GetParam().argument;
    ASSERT_TRUE(lua("Torvane.start() Torvane.sendData(" + argument + ", " + argument + ", 1, 2, 3) Torvane.finish()"));
    const PublishedSlot slot = lastPublishedFrame().slots[0];
    EXPECT_TRUE(sameDouble(GetParam().stored, slot.id)) << argument;
    EXPECT_TRUE(sameDouble(GetParam().stored, slot.type)) << argument;
    // Shows that an odd id or type does not shift the arguments behind it.
    EXPECT_EQ(slot.x, 1.0);
}

// The cases around 2^31 and -2^31 sit on both sides of the signed range: 2^31 - 1 is kept, while
// -2^31 - 1 wraps to 2147483647. 2^32 - 1 comes out as -1, the same id that empty slots carry.
INSTANTIATE_TEST_SUITE_P(
    Narrowing, TorvaneIntegerArguments,
    ::testing::Values(IntegerCase{"2^32 + 5", 5}, IntegerCase{"2^32 - 1", -1}, IntegerCase{"2^31", -2147483648.0},
                      IntegerCase{"2^31 - 1", 2147483647.0}, IntegerCase{"-2^31", -2147483648.0},
                      IntegerCase{"-2^31 - 1", 2147483647.0}, IntegerCase{"-7", -7}, IntegerCase{"3.75", 3},
                      IntegerCase{"-3.75", -3}, IntegerCase{"'12'", 12}, IntegerCase{"' 0x10 '", 16},
                      IntegerCase{"'twelve'", 0}, IntegerCase{"nil", 0}, IntegerCase{"true", 0},
                      IntegerCase{"{}", 0}, IntegerCase{"print", 0}));

TEST_F(TorvaneTest, PositionsReadAsNumbersAndMissingArgumentsAsZero)
{
    // The call without arguments still takes a slot, filled with zeros, so the third contact lands
    // in slot 2. Arguments after the fifth are ignored.
    ASSERT_TRUE(lua("Torvane.start() Torvane.sendData(1, 2, '1.5', 'x', {}) Torvane.sendData() "
                    "Torvane.sendData(3, 4, -1 / math.huge, math.huge, 5, 'extra', 6) Torvane.finish()"));
    const PublishedFrame frame = lastPublishedFrame();
    EXPECT_EQ(frame.slots[0].x, 1.5);
    EXPECT_TRUE(sameDouble(0.0, frame.slots[0].y));
    EXPECT_TRUE(sameDouble(0.0, frame.slots[0].z));
    for (double value : {frame.slots[1].id, frame.slots[1].type, frame.slots[1].x, frame.slots[1].y, frame.slots[1].z})
        EXPECT_TRUE(sameDouble(0.0, value));
    // -1 / math.huge is -0, and its sign must survive the way to the host.
    EXPECT_TRUE(sameDouble(-0.0, frame.slots[2].x));
    EXPECT_EQ(frame.slots[2].y, inf);
    EXPECT_EQ(frame.slots[2].z, 5.0);
    // Strings Lua reads as numbers count as those numbers, the id too.
    ASSERT_TRUE(lua("Torvane.start() Torvane.sendData('7', '3', '1e3', ' 0x10 ', '-2.5') Torvane.finish()"));
    const PublishedFrame strings = lastPublishedFrame();
    EXPECT_EQ(strings.slots[0].id, 7.0);
    EXPECT_EQ(strings.slots[0].type, 3.0);
    EXPECT_EQ(strings.slots[0].x, 1000.0);
    EXPECT_EQ(strings.slots[0].y, 16.0);
    EXPECT_EQ(strings.slots[0].z, -2.5);
}

// The argument is again Lua source text. An empty one makes the call setUpdateRate(), whose
// missing argument counts as an interval of 0.
struct IntervalCase {
    const char* argument;
    double interval;
};

class TorvaneUpdateRate : public TorvaneTest, public ::testing::WithParamInterface<IntervalCase> {};

// Contact 1 grows in x, shrinks in y and stays in z; contact 2 is new.
TEST_P(TorvaneUpdateRate, IntervalIsTheDivisorOfEveryMatchedVelocity)
{
    const std::string argument = GetParam().argument;
    ASSERT_TRUE(sendFrame({{1, 0, 1, 2, 3}}));
    ASSERT_TRUE(lua("Torvane.setUpdateRate(" + argument + ")"));
    ASSERT_TRUE(sendFrame({{1, 0, 2, 0, 3}, {2, 0, 9, 9, 9}}));
    const double interval = GetParam().interval;
    PublishedFrame frame = lastPublishedFrame();
    // With 0.05 the three velocities are 20, -40 and 0. With 0 they are infinity, -infinity and
    // NaN, and with -0 the infinities swap signs. The division is plain floating point, with no
    // special case for such intervals.
    EXPECT_TRUE(sameDouble((2.0 - 1.0) / interval, frame.slots[0].vx)) << argument;
    EXPECT_TRUE(sameDouble((0.0 - 2.0) / interval, frame.slots[0].vy)) << argument;
    EXPECT_TRUE(sameDouble((3.0 - 3.0) / interval, frame.slots[0].vz)) << argument;
    for (double v : {frame.slots[1].vx, frame.slots[1].vy, frame.slots[1].vz})
        EXPECT_TRUE(sameDouble(0.0, v)) << "an unmatched slot stays +0 with " << argument;

    // The interval holds for every later frame too.
    ASSERT_TRUE(sendFrame({{1, 0, 3, 0, 3}}));
    frame = lastPublishedFrame();
    EXPECT_TRUE(sameDouble((3.0 - 2.0) / interval, frame.slots[0].vx)) << argument;
}

INSTANTIATE_TEST_SUITE_P(Intervals, TorvaneUpdateRate,
                         ::testing::Values(IntervalCase{"0.2", 0.2}, IntervalCase{"0.05", 0.05},
                                           IntervalCase{"'0.25'", 0.25}, IntervalCase{"0", 0.0},
                                           IntervalCase{"-1 / math.huge", -0.0}, IntervalCase{"-0.5", -0.5},
                                           IntervalCase{"0/0", notANumber}, IntervalCase{"", 0.0},
                                           IntervalCase{"'fast'", 0.0}, IntervalCase{"{}", 0.0}));

TEST_F(TorvaneTest, DefaultIntervalIsTwoTenthsAndARateSetMidFrameCountsFromThatFinish)
{
    ASSERT_TRUE(sendFrame({{1, 0, 0, 0, 0}}));
    ASSERT_TRUE(sendFrame({{1, 0, 1, 0, 0}}));
    EXPECT_TRUE(sameDouble(1 / 0.2, lastPublishedFrame().slots[0].vx));
    // The rate changes after the contact was sent but before finish. Velocities are worked out in
    // finish, so vx is (2 - 1) / 0.5 = 2, not 5.
    ASSERT_TRUE(lua("Torvane.start() Torvane.sendData(1, 0, 2, 0, 0) Torvane.setUpdateRate(0.5) Torvane.finish()"));
    EXPECT_TRUE(sameDouble(1 / 0.5, lastPublishedFrame().slots[0].vx));
}

TEST_F(TorvaneTest, ExportInitChangesNothing)
{
    // ExportInit is called between two contacts of one frame. Had it reset the fill position,
    // contact 2 would not be in slot 1. Had it taken 0.1 as the interval, the second frame would
    // give 10 instead of 5.
    ASSERT_TRUE(lua("Torvane.start() Torvane.sendData(1, 0, 0, 0, 0) Torvane.ExportInit('Torvane', 0.1) "
                    "Torvane.ExportInit() Torvane.ExportInit({}, nil) Torvane.sendData(2, 0, 0, 0, 0) Torvane.finish() "
                    "Torvane.start() Torvane.sendData(1, 0, 1, 0, 0) Torvane.finish()"));
    EXPECT_EQ(publishedFrame(0).slots[1].id, 2.0) << "ExportInit moved the slot count";
    EXPECT_TRUE(sameDouble(1 / 0.2, lastPublishedFrame().slots[0].vx)) << "ExportInit changed the interval";
}

// The store belongs to the loaded library, not to a Lua state. Contacts, fill position, interval
// and previous frame are therefore common to the states of one process: a frame may be begun in
// one, continued in another and finished in the first.
TEST_F(TorvaneTest, TwoLuaStatesShareTheOneStore)
{
    LuaState other;
    openModule(other.L, TORVANE_MODULE, TORVANE_OPEN);
    ASSERT_TRUE(lua("Torvane.start() Torvane.sendData(1, 0, 0, 0, 0)"));
    ASSERT_TRUE(runLua(other.L, "Torvane.sendData(2, 0, 0, 0, 0) Torvane.setUpdateRate(0.5)"));
    ASSERT_TRUE(lua("Torvane.finish()"));
    ASSERT_TRUE(runLua(other.L, "Torvane.start() Torvane.sendData(2, 0, 1, 0, 0) Torvane.finish()"));
    EXPECT_EQ(publishedFrame(0).slots[1].id, 2.0);
    // Contact 2 was at x = 0 in the frame finished by the first state, and the interval of 0.5 was
    // set from this one: (1 - 0) / 0.5 = 2.
    EXPECT_EQ(lastPublishedFrame().slots[0].vx, 1 / 0.5);
}
