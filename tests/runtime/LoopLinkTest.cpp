// The command-line program's link, run by an event loop on this thread: its
// framing, its loss and reopening, its exclusive open and its stop.
#include "LoopLink.h"

#include "PtyPair.h"
#include "RecordingPort.h"
#include "SocatPair.h"
#include "WriteAll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the loop until `done` or `limit`; whether it was done.
bool RunUntil(boost::asio::io_context& loop, const std::function<bool()>& done,
              std::chrono::milliseconds limit = 3s) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) {
        loop.restart();
        loop.run_for(5ms);
    }
    return done();
}

void RunFor(boost::asio::io_context& loop, std::chrono::milliseconds span) {
    RunUntil(loop, [] { return false; }, span);
}

class LoopLinkTest : public ::testing::Test {
protected:
    std::unique_ptr<Link> Open(const std::string& name, bool whole) {
        return LoopLinks(loop)(system, name, whole, LineSettings{},
                               {[this](const std::string& delivery) { deliveries.push_back(delivery); },
                                [this](bool connected) { connections.push_back(connected); }});
    }

    boost::asio::io_context loop;
    RecordingPort system;
    std::vector<std::string> deliveries;
    std::vector<bool> connections;
};

TEST_F(LoopLinkTest, CutsLinesAtCrOrHandsOverEachReadWholeZeroBytesIncluded) {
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
    for (const auto& c : cases) {
        PtyPair pair;
        deliveries.clear();
        const auto link = Open(pair.PortName(), c.whole);
        pair.Send(c.sent);
        EXPECT_TRUE(RunUntil(loop, [&] { return deliveries.size() >= c.expected.size(); }));
        RunFor(loop, 20ms);
        EXPECT_EQ(deliveries, c.expected) << (c.whole ? "whole " : "lines ") << ::testing::PrintToString(c.sent);
    }
}

TEST_F(LoopLinkTest, WritesReachTheHostAtOnce) {
    PtyPair pair;
    const auto link = Open(pair.PortName(), true);
    link->Write("001.234\r");
    EXPECT_EQ(pair.ReceiveExactly(8, 1s), "001.234\r");
}

TEST_F(LoopLinkTest, APortHeldByAnotherLinkIsRefusedWithTheSystemsReason) {
    PtyPair pair;
    const auto first = Open(pair.PortName(), true);
    try {
        const auto second = Open(pair.PortName(), true);
        FAIL() << "opened twice";
    } catch (const ELinkOpen& e) {
        EXPECT_NE(e.SystemError(), 0);
    }
}

TEST_F(LoopLinkTest, ALostPortIsGivenUpToldAndOpenedAgainOnceASecondUntilItIsBack) {
    SocatPair pair;
    const auto link = Open(pair.LinkPort(), false);
    const int held = static_cast<int>(system.lastHandle.load());
    pair.Kill();
    ASSERT_TRUE(RunUntil(loop, [&] { return connections.size() == 1; }));
    EXPECT_EQ(::fcntl(held, F_GETFD), -1) << "the dead descriptor is still held";
    const int polls = system.polls.load();
    RunFor(loop, 1500ms);
    EXPECT_EQ(system.polls.load(), polls) << "polled a port that is gone";
    pair.Start();
    ASSERT_TRUE(RunUntil(loop, [&] { return connections.size() == 2; }, 3s));
    EXPECT_EQ(connections, (std::vector<bool>{false, true}));
    const int host = ::open(pair.HostPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(host, 0);
    ASSERT_TRUE(WriteAll(host, "$\r", 2));
    EXPECT_TRUE(RunUntil(loop, [&] { return deliveries == std::vector<std::string>{"$"}; }));
    ::close(host);
}

TEST_F(LoopLinkTest, AStopEndsTheWaitForAReopenAtOnceAndNothingComesAfter) {
    SocatPair pair;
    auto link = Open(pair.LinkPort(), false);
    pair.Kill();
    ASSERT_TRUE(RunUntil(loop, [&] { return connections.size() == 1; }));
    pair.Start();
    const auto stop = Clock::now();
    link.reset();
    EXPECT_LT(Clock::now() - stop, 100ms);
    const int opens = system.opens.load();
    RunFor(loop, 1500ms);
    EXPECT_EQ(system.opens.load(), opens) << "opened after the stop";
    EXPECT_EQ(connections.size(), 1u);
}

TEST_F(LoopLinkTest, AnIdleLinkNeitherPollsNorWakes) {
    PtyPair pair;
    const auto link = Open(pair.PortName(), false);
    RunFor(loop, 50ms);
    const int polls = system.polls.load();
    RunFor(loop, 300ms);
    EXPECT_EQ(system.polls.load(), polls);
}

}  // namespace
