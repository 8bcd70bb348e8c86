// The loop link on Windows: a COM port of the Wine harness's pairs read on
// the completion port, stopped with a read pending, lost and back; a TCP
// port's sockets waited on by the loop, never polled.
#include "TcpHost.h"

#include "LoopLinkFixture.h"

#include "LoopRuns.h"
#include "PairRelay.h"
#include "PtyPair.h"
#include "TcpPort.h"
#include "Wine.h"
#include "WindowsApi.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives the loop link against real Windows ports and judges it by the fixture's records:
// deliveries for requests, connections for losses and returns, system for handles opened and
// closed. The COM tests stop the link or take its relay away; the TCP test counts polls through a
// port wrapped around the real one. Nothing moves unless the loop runs, so each step is followed
// by RunFor or RunUntil before its result is checked.
TEST_F(LoopLinkTest, AStopEndsAPendingReadAtOnceAndTheReadTakesNothingWithIt) {
    PtyPair pair;
    auto link = Open(pair.PortName(), true);
    // Gives the link time to start its read, so that the stop meets one pending.
    RunFor(loop, 50ms);
    const auto stop = Clock::now();
    link.reset();
    EXPECT_LT(Clock::now() - stop, 100ms);
    // Equal counts mean each handle opened was closed again by the time reset returned.
    EXPECT_EQ(system.closes.load(), system.opens.load());
    pair.Send("$\r");
    RunFor(loop, 300ms);
    EXPECT_TRUE(deliveries.empty());
    // The next link reads all that waited: the read the stop ended took no byte.
    const auto next = Open(pair.PortName(), true);
    EXPECT_TRUE(RunUntil(loop, [&] { return Delivered() == "$\r"; })) << Delivered();
}

TEST_F(LoopLinkTest, ALostComPortIsToldGivenUpAndOpenedAgainUntilItIsBack) {
    if (!UnderWine()) GTEST_SKIP() << "needs the Wine harness's pairs; real Windows: unplug a USB adapter";
    PtyPair pair;
    const auto link = Open(pair.PortName(), false);
    pair.Send("$\r");
    ASSERT_TRUE(RunUntil(loop, [&] { return deliveries.size() == 1; }));
    PairRelayAgain relay;
    ASSERT_TRUE(relay.Started());
    pair.CloseHost();
    ASSERT_TRUE(RunUntil(loop, [&] { return connections.size() == 1; })) << "the loss went unnoticed";
    // The single close has already happened when the loss is told, before a reopen can succeed.
    EXPECT_EQ(system.closes.load(), 1) << "the lost handle is still held";
    ASSERT_TRUE(RunUntil(loop, [&] { return relay.Back(); }, 5s)) << "the relay didn't come back";
    ASSERT_TRUE(RunUntil(loop, [&] { return connections.size() == 2; }, 3s));
    EXPECT_EQ(connections, (std::vector<bool>{false, true}));
    // The host's port leads to the new relay: a request reaches the link again.
    const std::string pairs = HarnessWords("SIMBALANZA_PTY_PAIRS")[0];
    const std::string hostPath = "\\\\.\\" + pairs.substr(pairs.find(':') + 1);
    HANDLE host = ::CreateFileA(hostPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(ToTHandle(host), INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(host, "P\r", 2, &written, nullptr));
    EXPECT_TRUE(RunUntil(loop, [&] { return deliveries.size() == 2; }));
    ::CloseHandle(host);
    EXPECT_EQ(deliveries, (std::vector<std::string>{"$", "P"}));
}

TEST_F(LoopLinkTest, AStopEndsTheWaitForAReopenAtOnceAndNothingOpensAfter) {
    if (!UnderWine()) GTEST_SKIP() << "needs the Wine harness's pairs";
    PtyPair pair;
    auto link = Open(pair.PortName(), false);
    PairRelayAgain relay;
    ASSERT_TRUE(relay.Started());
    pair.CloseHost();
    ASSERT_TRUE(RunUntil(loop, [&] { return connections.size() == 1; }));
    // Waiting for the relay first makes the check count: a reopen after the stop would now find
    // its port.
    ASSERT_TRUE(RunUntil(loop, [&] { return relay.Back(); }, 5s));
    const int opens = system.opens.load();
    const auto stop = Clock::now();
    link.reset();
    EXPECT_LT(Clock::now() - stop, 100ms);
    RunFor(loop, 1500ms);
    EXPECT_EQ(system.opens.load(), opens) << "opened after the stop";
    EXPECT_EQ(connections.size(), 1u);
}

TEST_F(LoopLinkTest, ATcpPortsSocketsAreWaitedOnNotPolledHostAfterHost) {
    // Declared first and so destroyed last, after the link and the sockets that depend on it.
    const Winsock winsock;
    TcpPort tcp("127.0.0.1", 0);
    RecordingPort counted(tcp);
    const auto link = Open(counted, "tcp", false);
    // The first 50 ms let earlier work settle; only polls in the 300 ms after it are counted.
    const auto pollsWhileQuiet = [&] {
        RunFor(loop, 50ms);
        const int polls = counted.polls.load();
        RunFor(loop, 300ms);
        return counted.polls.load() - polls;
    };
    EXPECT_EQ(pollsWhileQuiet(), 0) << "the listener was polled";
    // The second round shows that the listener takes a new host after the first has left.
    for (const char* request : {"$", "P"}) {
        {
            TcpHost host(tcp.Address());
            ASSERT_TRUE(host.Connected());
            host.Send(std::string(request) + "\r");
            EXPECT_TRUE(RunUntil(loop, [&] { return !deliveries.empty() && deliveries.back() == request; }))
                << request;
            link->Write("001.234\r");
            EXPECT_EQ(host.Receive(8), "001.234\r") << request;
            EXPECT_EQ(pollsWhileQuiet(), 0) << "a connected host was polled";
        }
        // The host gone, the listener alone is waited on again.
        RunFor(loop, 100ms);
        EXPECT_EQ(pollsWhileQuiet(), 0) << "polled after the host left";
    }
    EXPECT_EQ(deliveries, (std::vector<std::string>{"$", "P"}));
}

}  // namespace
