// The loop link on POSIX: a port whose relay ends is lost, given up and
// opened again until it is back; a stop ends the wait for it.
#include "LoopLinkFixture.h"

#include "LoopRuns.h"
#include "SocatPair.h"
#include "WriteAll.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Kills the relay behind an open link and follows the loss through what the fixture records:
// connections holds the changes told, system counts polls and opens. Each test waits for the first
// entry in connections, since only then has the link noticed the loss.
TEST_F(LoopLinkTest, ALostPortIsGivenUpToldAndOpenedAgainOnceASecondUntilItIsBack) {
    SocatPair pair;
    const auto link = Open(pair.LinkPort(), false);
    // Noted while the port is open: after the loss, fcntl fails with -1 only if this very
    // descriptor has been closed.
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
    // The relay is up again and 1500 ms outlasts the one-second wait, so a reopen left running
    // would raise this count.
    const int opens = system.opens.load();
    RunFor(loop, 1500ms);
    EXPECT_EQ(system.opens.load(), opens) << "opened after the stop";
    EXPECT_EQ(connections.size(), 1u);
}

}  // namespace
