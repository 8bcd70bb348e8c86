// The command-line program's link, run by an event loop on this thread: its
// framing, its writes, its exclusive open and its idle wait, on every system.
#include "LoopLinkFixture.h"

#include "LoopRuns.h"
#include "PtyPair.h"
#include "Wine.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST_F(LoopLinkTest, CutsLinesAtCrOrHandsOverEachReadWholeZeroBytesIncluded) {
    // Line framing drops the CR and the blanks around the text, but a zero byte inside stays. The
    // strings with a zero are built with their length, because a plain literal would end there.
    const struct {
        bool whole;
        std::string sent;
        std::vector<std::string> expected;
    } cases[] = {
        {false, " $ \r", {"$"}},
        {false, "$\rP\r", {"$", "P"}},
        {false, std::string("a\0b\r", 4), {std::string("a\0b", 3)}},
        {true, std::string("$\0", 2), {std::string("$\0", 2)}},
    };
    PtyPair pair;  // one for every case: Wine's harness has two pairs a run
    for (const auto& c : cases) {
        // The list belongs to the fixture and would still hold the previous case's deliveries.
        deliveries.clear();
        const auto link = Open(pair.PortName(), c.whole);
        pair.Send(c.sent);
        EXPECT_TRUE(RunUntil(loop, [&] { return deliveries.size() >= c.expected.size(); }));
        // The wait above ends at the expected count, so a surplus delivery would show up only in
        // this extra time.
        RunFor(loop, 20ms);
        EXPECT_EQ(deliveries, c.expected) << (c.whole ? "whole " : "lines ") << ::testing::PrintToString(c.sent);
    }
}

TEST_F(LoopLinkTest, AFloodComesWholeInOrderInReadsOfAtMostTheBuffer) {
    PtyPair pair;
    const auto link = Open(pair.PortName(), true);
    std::string flood;
    // 7 shares no factor with 256, so the bytes run through all 256 values before they repeat, and
    // a lost or swapped byte shows in the comparison.
    for (int i = 0; i < 5000; ++i) flood += static_cast<char>(i * 7 % 256);
    pair.Send(flood);
    EXPECT_TRUE(RunUntil(loop, [&] { return Delivered().size() >= flood.size(); }, 10s));
    EXPECT_EQ(Delivered(), flood);
    for (const std::string& delivery : deliveries) EXPECT_LE(delivery.size(), 1023u);
}

TEST_F(LoopLinkTest, WritesReachTheHostAtOnce) {
    PtyPair pair;
    const auto link = Open(pair.PortName(), true);
    link->Write("001.234\r");
    EXPECT_EQ(pair.ReceiveExactly(8, 1s), "001.234\r");
}

TEST_F(LoopLinkTest, APortHeldByAnotherLinkIsRefusedWithTheSystemsReason) {
    if (UnderWine()) GTEST_SKIP() << "Wine doesn't make serial opens exclusive";
    PtyPair pair;
    // Has to stay alive through the second open, since it is what holds the port.
    const auto first = Open(pair.PortName(), true);
    try {
        const auto second = Open(pair.PortName(), true);
        FAIL() << "opened twice";
    } catch (const ELinkOpen& e) {
        EXPECT_NE(e.SystemError(), 0);
    }
}

TEST_F(LoopLinkTest, AnIdleLinkIsWaitedOnNotPolledAndARequestEndsTheWait) {
    PtyPair pair;
    const auto link = Open(pair.PortName(), false);
    const auto pollsWhileQuiet = [&] {
        // Lets the work of opening or answering settle first, so that the count covers quiet time
        // alone.
        RunFor(loop, 50ms);
        const int polls = system.polls.load();
        RunFor(loop, 300ms);
        return system.polls.load() - polls;
    };
    EXPECT_EQ(pollsWhileQuiet(), 0);
    pair.Send("$\r");
    EXPECT_TRUE(RunUntil(loop, [&] { return deliveries == std::vector<std::string>{"$"}; }));
    link->Write("001.234\r");
    EXPECT_EQ(pair.ReceiveExactly(8, 1s), "001.234\r");
    EXPECT_EQ(pollsWhileQuiet(), 0) << "polled once answered";
}

}  // namespace
