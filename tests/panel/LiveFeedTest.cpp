// The live feed over fake tabs and a fake state: what each tab is sent, how
// often, and what becomes of tabs that can't keep up or don't fit.
#include "FakeLiveClient.h"
#include "LiveFeed.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

class LiveFeedTest : public ::testing::Test {
protected:
    LiveFeed& Feed(LiveLimits limits = {}) {
        feed = std::make_unique<LiveFeed>(io, [this] { return state; }, json{{"protocols", {"dollar", "sics"}}}, limits);
        return *feed;
    }

    std::shared_ptr<FakeLiveClient> Tab(std::size_t room = 1000) {
        auto tab = std::make_shared<FakeLiveClient>(room);
        feed->Add(tab);
        return tab;
    }

    void RunFor(std::chrono::milliseconds time) {
        io.restart();
        io.run_for(time);
    }

    boost::asio::io_context io;
    json state = {{"grams", 0}};
    std::unique_ptr<LiveFeed> feed;
};

TEST_F(LiveFeedTest, ATabIsToldTheChoicesAndTheStateFirst) {
    Feed();
    state = {{"grams", 1250}};
    const auto tab = Tab();
    ASSERT_EQ(tab->messages.size(), 3u);
    EXPECT_EQ(tab->messages[0], json({{"type", "hello"}, {"choices", {{"protocols", {"dollar", "sics"}}}}}));
    EXPECT_EQ(tab->messages[1],
              json({{"type", "state"},
                    {"state", {{"grams", 1250}}},
                    {"link", {{"lost", false}, {"host", false}, {"sent", nullptr}, {"sent_bytes", 0}}}}));
    EXPECT_EQ(tab->messages[2], json({{"type", "weights"}, {"weights", json::array()}}));
}

// A tab opened late shows what happened before it: the last events, as many
// as the feed keeps, and each change of the net weight, none twice.
TEST_F(LiveFeedTest, ALateTabIsToldTheRecentTrafficAndTheWeightsBeforeIt) {
    LiveLimits limits;
    limits.recentEvents = 3;
    limits.statePace = std::chrono::milliseconds(1);
    feed = std::make_unique<LiveFeed>(io, [this] { return state; }, json::object(), limits);
    for (const char* net : {"0.000", "1.250", "1.250", "2.000"}) {
        state = {{"net", net}};
        feed->OnStateChanged();
        RunFor(std::chrono::milliseconds(20));
    }
    for (const char* request : {"a", "b", "c", "d"}) feed->OnTraffic({TrafficEvent::Kind::Request, request, Clock::now()});
    feed->OnPort({PortEvent::Kind::Lost, "port lost: ttyS0", Clock::now()});
    const auto tab = Tab();
    const auto traffic = tab->OfType("traffic");
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_EQ(traffic[0]["hex"], "63");
    EXPECT_EQ(traffic[1]["hex"], "64");
    EXPECT_EQ(tab->OfType("port").at(0)["text"], "port lost: ttyS0");
    std::vector<std::string> nets;
    const auto weights = tab->OfType("weights");
    ASSERT_EQ(weights.size(), 1u);
    for (const json& sample : weights[0]["weights"]) nets.push_back(sample["kg"]);
    EXPECT_EQ(nets, (std::vector<std::string>{"0.000", "1.250", "2.000"}));
}

// With no tab open the chart's history is kept from the net alone: the whole
// state is never made for nobody, a net as it was arms no timer, and a burst
// of changes within the pace still ends on its last net.
TEST_F(LiveFeedTest, WithNoTabOpenOnlyTheNetIsLookedAtAndABurstEndsOnItsLast) {
    LiveLimits limits;
    limits.statePace = std::chrono::milliseconds(30);
    int statesMade = 0;
    std::string net = "0.500";
    feed = std::make_unique<LiveFeed>(
        io,
        [&] {
            ++statesMade;
            return json{{"net", net}};
        },
        json::object(), limits);
    feed->WeighWith([&] { return json(net); });
    feed->OnStateChanged();  // after a quiet spell: looked at at once
    feed->OnStateChanged();  // the same net: nothing owed, the loop has nothing to do
    io.restart();
    EXPECT_EQ(io.poll(), 0u);
    EXPECT_TRUE(io.stopped());
    std::this_thread::sleep_for(limits.statePace);  // a quiet spell
    const auto before = Clock::now();
    for (const char* kg : {"0.600", "0.750", "1.000"}) {
        net = kg;
        feed->OnStateChanged();  // the first at once again, the others at the end of its pace
    }
    do {
        RunFor(std::chrono::milliseconds(10));
    } while (Clock::now() - before < limits.statePace + std::chrono::milliseconds(30));
    EXPECT_EQ(statesMade, 0);
    const auto tab = Tab();
    const auto weights = tab->OfType("weights");
    ASSERT_EQ(weights.size(), 1u);
    std::vector<std::string> nets;
    for (const json& sample : weights[0]["weights"]) nets.push_back(sample["kg"]);
    EXPECT_EQ(nets, (std::vector<std::string>{"0.500", "0.600", "1.000"}));
}

// However few events, the past a late tab is told stays within its bytes:
// a flood of garbage is not kept whole.
TEST_F(LiveFeedTest, ALateTabIsToldNoMoreOfThePastThanItsBytes) {
    LiveLimits limits;
    limits.recentBytes = 5000;  // one such message, not two
    feed = std::make_unique<LiveFeed>(io, [this] { return state; }, json::object(), limits);
    for (char filler : {'a', 'b', 'c'}) feed->OnTraffic({TrafficEvent::Kind::Request, std::string(1000, filler), Clock::now()});
    const auto tab = Tab();
    const auto traffic = tab->OfType("traffic");
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0]["hex"].get<std::string>().substr(0, 5), "63 63");
}

TEST_F(LiveFeedTest, TrafficGoesToEveryTabAsItComesInHex) {
    Feed();
    const auto a = Tab(), b = Tab();
    const auto at = Clock::now() - std::chrono::seconds(2);
    feed->OnTraffic({TrafficEvent::Kind::Request, std::string("$\r\xff\0", 4), at});
    feed->OnTraffic({TrafficEvent::Kind::Reply, "001.250\r", at});
    feed->OnTraffic({TrafficEvent::Kind::Unasked, "", at});
    for (const auto& tab : {a, b}) {
        const auto traffic = tab->OfType("traffic");
        ASSERT_EQ(traffic.size(), 3u);
        EXPECT_EQ(traffic[0]["kind"], "request");
        EXPECT_EQ(traffic[0]["hex"], "24 0d ff 00");
        EXPECT_EQ(traffic[1]["kind"], "reply");
        EXPECT_EQ(traffic[2]["kind"], "unasked");
        EXPECT_EQ(traffic[2]["hex"], "");
        // When it happened, on the wall clock: two seconds ago.
        const auto ago = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() -
                         traffic[0]["time"].get<long long>();
        EXPECT_GE(ago, 1900);
        EXPECT_LE(ago, 3000);
    }
}

TEST_F(LiveFeedTest, PortEventsGoOutAndSetTheLinkLamps) {
    struct Case {
        PortEvent::Kind kind;
        const char* name;
        bool lost, host;
    };
    const Case cases[] = {
        {PortEvent::Kind::Lost, "lost", true, false},
        {PortEvent::Kind::Back, "back", false, false},
        {PortEvent::Kind::HostConnected, "host-connected", false, true},
        {PortEvent::Kind::HostRefused, "host-refused", false, true},
        {PortEvent::Kind::HostLeft, "host-left", false, false},
    };
    Feed({.statePace = std::chrono::milliseconds(1)});
    const auto tab = Tab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab->messages.clear();
        feed->OnPort({c.kind, std::string("event ") + c.name, Clock::now()});
        RunFor(std::chrono::milliseconds(30));
        ASSERT_EQ(tab->OfType("port").size(), 1u);
        EXPECT_EQ(tab->OfType("port")[0]["kind"], c.name);
        EXPECT_EQ(tab->OfType("port")[0]["text"], std::string("event ") + c.name);
        const auto states = tab->OfType("state");
        if (c.kind == PortEvent::Kind::HostRefused) {
            EXPECT_TRUE(states.empty());  // nothing changed
        } else {
            ASSERT_EQ(states.size(), 1u);
            EXPECT_EQ(states[0]["link"], json({{"lost", c.lost}, {"host", c.host}, {"sent", nullptr}, {"sent_bytes", 0}}));
        }
    }
}

TEST_F(LiveFeedTest, TheLastReplyOrUnaskedOutputIsInTheStateEvenForALaterTab) {
    Feed({.statePace = std::chrono::milliseconds(1)});
    const auto sent = [](const std::shared_ptr<FakeLiveClient>& tab) {
        return tab->OfType("state").back()["link"]["sent"];
    };
    // Before any tab: kept for the first.
    feed->OnTraffic({TrafficEvent::Kind::Reply, "S S      1.250 kg\r\n", Clock::now()});
    feed->OnTraffic({TrafficEvent::Kind::Request, "S\r\n", Clock::now()});
    const auto early = Tab();
    EXPECT_EQ(sent(early), "53 20 53 20 20 20 20 20 20 31 2e 32 35 30 20 6b 67 0d 0a");
    // A stream's frame goes out in every tab's next state, with nothing else changed.
    feed->OnTraffic({TrafficEvent::Kind::Unasked, "\x02" "A", Clock::now()});
    RunFor(std::chrono::milliseconds(30));
    const auto late = Tab();
    for (const auto& tab : {early, late}) EXPECT_EQ(sent(tab), "02 41");
    // Garbage of 64 KB: every state would carry it; its start and its size do.
    feed->OnTraffic({TrafficEvent::Kind::Unasked, std::string(65536, '\xff'), Clock::now()});
    RunFor(std::chrono::milliseconds(30));
    std::string start = "ff";
    for (std::size_t i = 1; i < LinkLamps::MostSentShown; ++i) start += " ff";
    EXPECT_EQ(sent(late), start);
    EXPECT_EQ(late->OfType("state").back()["link"]["sent_bytes"], 65536);
}

TEST_F(LiveFeedTest, AFloodOfChangesCostsOneStatePerPaceAndEndsOnTheLast) {
    Feed({.statePace = std::chrono::milliseconds(100), .stateCheck = std::chrono::seconds(60)});
    const auto tab = Tab();
    tab->messages.clear();
    const auto start = Clock::now();
    // A host asking as fast as it can for 350 ms: every request a change.
    for (int grams = 1; Clock::now() - start < std::chrono::milliseconds(350); ++grams) {
        state = {{"grams", grams}};
        feed->OnStateChanged();
        RunFor(std::chrono::milliseconds(1));
    }
    const json last = state;
    RunFor(std::chrono::milliseconds(150));
    const auto states = tab->OfType("state");
    EXPECT_GE(states.size(), 3u);
    EXPECT_LE(states.size(), 6u);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back()["state"], last);
}

TEST_F(LiveFeedTest, AChangeAfterAQuietSpellGoesOutAtOnce) {
    Feed({.statePace = std::chrono::milliseconds(150), .stateCheck = std::chrono::seconds(60)});
    const auto tab = Tab();
    RunFor(std::chrono::milliseconds(200));
    tab->messages.clear();
    state = {{"grams", 7}};
    feed->OnStateChanged();
    RunFor(std::chrono::milliseconds(20));
    ASSERT_EQ(tab->OfType("state").size(), 1u);
    // Unchanged: nothing more to send.
    feed->OnStateChanged();
    RunFor(std::chrono::milliseconds(200));
    EXPECT_EQ(tab->OfType("state").size(), 1u);
}

TEST_F(LiveFeedTest, AStateThatChangesWithTimeAloneIsSentAtTheNextLook) {
    Feed({.stateCheck = std::chrono::milliseconds(30)});
    const auto tab = Tab();
    tab->messages.clear();
    state = {{"grams", 0}, {"stable", true}};  // motion settled: nobody says so
    RunFor(std::chrono::milliseconds(80));
    ASSERT_EQ(tab->OfType("state").size(), 1u);
    EXPECT_EQ(tab->OfType("state")[0]["state"]["stable"], true);
}

TEST_F(LiveFeedTest, ATabTooFarBehindIsDroppedAndTheOthersKeepTheirFeed) {
    Feed();
    const auto slow = Tab(5), quick = Tab();
    for (int i = 0; i < 20; ++i) feed->OnTraffic({TrafficEvent::Kind::Request, "$", Clock::now()});
    EXPECT_FALSE(slow->open);
    EXPECT_EQ(feed->Clients(), 1u);
    EXPECT_EQ(quick->OfType("traffic").size(), 20u);
}

TEST_F(LiveFeedTest, TabsBeyondTheCapAreTurnedAwayWithAReason) {
    Feed({.clients = 2});
    const auto a = Tab(), b = Tab(), c = Tab();
    EXPECT_TRUE(a->open && b->open);
    EXPECT_FALSE(c->open);
    EXPECT_EQ(c->ended, "too many panels are open: 2");
    EXPECT_TRUE(c->messages.empty());
    // A tab that closes makes room.
    a->open = false;
    const auto d = Tab();
    EXPECT_TRUE(d->open);
    EXPECT_EQ(feed->Clients(), 2u);
}

TEST_F(LiveFeedTest, EndingTheFeedClosesEveryTab) {
    Feed();
    const auto a = Tab(), b = Tab();
    feed.reset();
    EXPECT_FALSE(a->open);
    EXPECT_FALSE(b->open);
}

}  // namespace
