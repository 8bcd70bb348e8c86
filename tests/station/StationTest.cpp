// Several scales in one process, on one loop: each answers its own host with
// its own state, and what one is told or suffers leaves the others alone.
#include "Station.h"

#include "ConsoleLoop.h"
#include "FakeLiveClient.h"
#include "Host.h"
#include "LineBacklog.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

Options OnVirtualPair(int grams) {
    Options options;
    options.mode = Options::Mode::Virtual;
    options.grams = grams;
    return options;
}

// The loop on this thread, `hosts` on another until it returns; bounded.
void RunWhile(ConsoleLoop& loop, const std::function<void()>& hosts) {
    std::thread talk([&] {
        hosts();
        loop.Quit();
    });
    loop.Run();
    talk.join();
}

class StationTest : public ::testing::Test {
protected:
    Station& Add(int grams) { return Add(OnVirtualPair(grams)); }
    Station& Add(const Options& options) {
        stations.push_back(std::make_unique<Station>(loop.Context(), options, log, start));
        EXPECT_TRUE(stations.back()->Start().ok);
        return *stations.back();
    }

    ConsoleLoop loop;
    LineBacklog log{[](const std::string&) { return true; }, [](std::uint64_t) { return std::string(); }};
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Station>> stations;
};

TEST_F(StationTest, EachScaleAnswersItsOwnHostWithItsOwnWeight) {
    const struct {
        int grams;
        const char* reply;
    } cases[] = {{1234, "001.234\r"}, {5678, "005.678\r"}, {0, "000.000\r"}};
    for (const auto& c : cases) Add(c.grams);
    RunWhile(loop, [&] {
        for (int round = 0; round < 3; ++round)
            for (std::size_t i = 0; i < std::size(cases); ++i)
                EXPECT_EQ(Host::Terminal(stations[i]->Where()).Ask("$"), cases[i].reply) << "scale " << i;
    });
}

// Its chart's history, kept while no tab is open, reads the net as the state does.
TEST_F(StationTest, TheFeedKeepsTheNetAsTheStateSaysItForALateTab) {
    Station& station = Add(1234);
    ASSERT_TRUE(station.Commands().Change({{"tare", "0.234"}}).ok);
    // Looked at on the loop, within the feed's pace of the change.
    const auto changed = std::chrono::steady_clock::now();
    do {
        loop.Context().restart();
        loop.Context().run_for(10ms);
    } while (std::chrono::steady_clock::now() - changed < LiveLimits{}.statePace + 30ms);
    auto tab = std::make_shared<FakeLiveClient>();
    station.Feed().Add(tab);
    const auto weights = tab->OfType("weights");
    ASSERT_EQ(weights.size(), 1u);
    ASSERT_FALSE(weights[0]["weights"].empty());
    EXPECT_EQ(weights[0]["weights"].back()["kg"], "1.000");
    EXPECT_EQ(station.Commands().State()["net"], "1.000");
}

TEST_F(StationTest, AFaultOnOneScaleLeavesTheOthersAnswering) {
    Station& quiet = Add(1000);
    Add(2000);
    ASSERT_TRUE(quiet.Commands().ChangeFaults({{"drop", 1.0}}).ok);
    RunWhile(loop, [&] {
        const Host host = Host::Terminal(quiet.Where());
        ASSERT_TRUE(host.Send("$"));
        EXPECT_EQ(host.Receive(8, 300ms), "") << "dropped";
        EXPECT_EQ(Host::Terminal(stations[1]->Where()).Ask("$"), "002.000\r");
    });
}

TEST_F(StationTest, AScaleGoneWithItsTcpHostConnectedLeavesNothingBehindOnTheLoop) {
    Options tcp;
    tcp.mode = Options::Mode::Tcp;
    stations.push_back(std::make_unique<Station>(loop.Context(), tcp, log, start));
    ASSERT_TRUE(stations.back()->Start().ok);
    Add(2000);
    RunWhile(loop, [&] {
        const Host host = Host::Tcp(stations[0]->Where());
        EXPECT_EQ(host.Ask("$"), "000.000\r");
        // Gone on the loop's thread with its host still there: the news of the
        // host's leaving finds it gone.
        std::promise<void> gone;
        boost::asio::post(loop.Context(), [&] {
            stations[0].reset();
            gone.set_value();
        });
        gone.get_future().wait();
        EXPECT_EQ(Host::Terminal(stations[1]->Where()).Ask("$"), "002.000\r");
    });
}

TEST_F(StationTest, OneScaleGoneLeavesTheOthersAnswering) {
    // By the link the user named: the pseudo-terminal's own number may be
    // handed to another process the moment it is free.
    const TempFolder folder("station");
    const std::filesystem::path gone = folder.Path() / "gone";
    Options named = OnVirtualPair(1000);
    named.virtualPath = gone.string();
    Add(named);
    Add(2000);
    ASSERT_TRUE(std::filesystem::is_symlink(gone));
    stations[0].reset();
    RunWhile(loop, [&] { EXPECT_EQ(Host::Terminal(stations[1]->Where()).Ask("$"), "002.000\r"); });
    EXPECT_FALSE(std::filesystem::is_symlink(gone)) << "its path went with it";
}

}  // namespace
