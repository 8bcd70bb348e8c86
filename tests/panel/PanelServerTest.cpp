// The panel on the control interface over real sockets: its files and their
// headers, the live feed's upgrade and its checks, a tab that stops reading.
#include "LiveFeed.h"
#include "LiveSocket.h"
#include "PanelFiles.h"
#include "PanelPages.h"
#include "ServerFixture.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
namespace http = boost::beast::http;

// The server answers from `pages`, which refers to `feed`, so both must outlive it. Once the
// server runs, the tests reach the feed and the control's state through OnLoop, not straight from
// the test's thread.
class PanelServerTest : public ServerFixture {
protected:
    // Left empty so that each test starts the server itself through Serve, with the limits it
    // needs.
    void SetUp() override {}

    // Built in order of use: the feed, the pages that refer to it, then the server that is handed
    // the pages.
    void Serve(LiveLimits limits = {}) {
        feed = std::make_unique<LiveFeed>(io, [this] { return control.State(); }, json{{"units", {"kg"}}}, limits);
        pages = std::make_unique<PanelPages>(*feed);
        Listen({}, "127.0.0.1", pages.get());
    }

    void TearDown() override {
        // Taken down in the reverse order of Serve, within one OnLoop call. There is no server
        // when a test never called Serve, as in the one that only searches the files' text.
        if (server) OnLoop([this] {
            server.reset();
            pages.reset();
            feed.reset();
            return 0;
        });
        ServerFixture::TearDown();
    }

    std::size_t Tabs() {
        return OnLoop([this] { return feed->Clients(); });
    }

    std::string Port() const { return addr.substr(addr.rfind(':') + 1); }

    std::unique_ptr<LiveFeed> feed;
    std::unique_ptr<PanelPages> pages;
};

TEST_F(PanelServerTest, ServesEveryFileWithAStrictPolicy) {
    Serve();
    ASSERT_GE(PanelFiles().size(), 3u);
    // Each pair is the path asked for and the file whose bytes must come back; "/" is the one path
    // that differs from its file.
    std::vector<std::pair<std::string, std::string>> paths = {{"/", "/index.html"}};
    for (const PanelFile& file : PanelFiles()) paths.emplace_back(std::string(file.path), std::string(file.path));
    for (const auto& [path, file] : paths) {
        SCOPED_TRACE(path);
        const auto response = Exchange(HttpRequest(addr, "GET " + path));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->result_int(), 200);
        const auto served = std::find_if(PanelFiles().begin(), PanelFiles().end(),
                                          [&](const PanelFile& f) { return f.path == file; });
        // Stops the test here, since the lines below dereference `served`.
        ASSERT_NE(served, PanelFiles().end());
        EXPECT_EQ(response->body(), served->bytes);
        EXPECT_EQ((*response)[http::field::content_type], std::string(served->type));
        EXPECT_EQ((*response)["Content-Security-Policy"], PanelSecurityPolicy);
        EXPECT_EQ((*response)["X-Content-Type-Options"], "nosniff");
        EXPECT_EQ((*response)[http::field::cache_control], "no-store");
    }
    const std::string policy = PanelSecurityPolicy;
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos);
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
}

// Searches the files' own bytes, so no server is started. The match is literal: "<script>" finds
// only a tag without attributes, so a script loaded by a relative src passes, while one with an
// absolute http address is caught by the next patterns.
TEST_F(PanelServerTest, ThePageNeedsNothingInlineNorFromElsewhere) {
    for (const PanelFile& file : PanelFiles()) {
        SCOPED_TRACE(std::string(file.path));
        const std::string text(file.bytes);
        // The policy would block them: the page would break, not the policy.
        for (const char* banned : {"<script>", " style=\"", " onclick=", "src=\"http", "href=\"http", "url(", "eval("})
            EXPECT_EQ(text.find(banned), std::string::npos) << banned;
    }
}

TEST_F(PanelServerTest, PagesGetTheJsonInterfacesChecksAndTheRoutesStayAsTheyWere) {
    Serve();
    struct Case {
        const char* name;
        std::string request;
        int status;
        std::string type;
    };
    // A refusal is JSON even where a page was asked for; only the page that is really served comes
    // as HTML.
    const Case cases[] = {
        {"another name", HttpRequest(addr, "GET /", "", "Host: rebound.example:" + Port() + "\r\n"), 403,
         "application/json"},
        {"from another site", HttpRequest(addr, "GET /", "", "Sec-Fetch-Site: cross-site\r\n"), 403,
         "application/json"},
        {"no such file", HttpRequest(addr, "GET /secret.txt"), 404, "application/json"},
        {"not a GET", HttpRequest(addr, "PUT /index.html", "{}"), 404, "application/json"},
        {"the state", HttpRequest(addr, "GET /state"), 200, "application/json"},
        {"typed by the user", HttpRequest(addr, "GET /", "", "Sec-Fetch-Site: none\r\n"), 200,
         "text/html; charset=utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = Exchange(c.request);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->result_int(), c.status) << response->body();
        EXPECT_EQ((*response)[http::field::content_type], c.type);
    }
    const auto state = Exchange(HttpRequest(addr, "GET /state"));
    ASSERT_TRUE(state);
    EXPECT_EQ(json::parse(state->body()), OnLoop([this] { return control.State(); }));
    // A field that isn't in the response reads as an empty string, so this says that the JSON
    // routes carry no page policy.
    EXPECT_EQ((*state)["Content-Security-Policy"], "");
}

TEST_F(PanelServerTest, ATabJoinsTheFeedAndHearsTheScale) {
    Serve();
    LiveSocket tab(addr, "/live", "Origin: http://" + addr + "\nSec-Fetch-Site: same-origin");
    ASSERT_TRUE(tab.Upgraded()) << tab.Refusal().body();
    // The first three messages come in a fixed order: the choices, the state, the history of
    // weights. Each must be read off before the live ones can be checked.
    const auto hello = tab.Next();
    ASSERT_TRUE(hello);
    EXPECT_EQ(json::parse(*hello)["type"], "hello");
    const auto state = tab.Next();
    ASSERT_TRUE(state);
    EXPECT_EQ(json::parse(*state)["state"], OnLoop([this] { return control.State(); }));
    const auto history = tab.Next();
    ASSERT_TRUE(history);
    EXPECT_EQ(json::parse(*history)["type"], "weights");

    // Both events are raised in one call, the traffic first, and the tab must hear them in that
    // order. A request is used because it leaves the link's last sent bytes alone, where a reply
    // would change the state by itself.
    OnLoop([this] {
        feed->OnTraffic({TrafficEvent::Kind::Request, "$", std::chrono::steady_clock::now()});
        control.grams = 1250;
        feed->OnStateChanged();
        return 0;
    });
    const auto traffic = tab.Next();
    ASSERT_TRUE(traffic);
    EXPECT_EQ(json::parse(*traffic)["hex"], "24");
    const auto changed = tab.Next();
    ASSERT_TRUE(changed);
    EXPECT_EQ(json::parse(*changed)["state"]["grams"], 1250);
    EXPECT_EQ(Tabs(), 1u);
}

TEST_F(PanelServerTest, AnUpgradeFromElsewhereIsRefusedBeforeItJoins) {
    Serve();
    struct Case {
        const char* name;
        std::string target, headers;
        int status;
    };
    // The origin must match in its port too, so the same host on port 1 is refused. "same-site"
    // isn't enough either: the tab that joins in the test above says "same-origin". The last case
    // sends no extra headers and fails on its target alone.
    const Case cases[] = {
        {"another origin", "/live", "Origin: http://evil.example", 403},
        {"another port", "/live", "Origin: http://127.0.0.1:1", 403},
        {"a null origin", "/live", "Origin: null", 403},
        {"another site", "/live", "Sec-Fetch-Site: same-site", 403},
        {"a rebound name", "/live", "Host: rebound.example:" + Port(), 403},
        {"no feed there", "/state", "", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveSocket tab(addr, c.target, c.headers);
        EXPECT_FALSE(tab.Upgraded());
        EXPECT_EQ(tab.Refusal().result_int(), c.status) << tab.Refusal().body();
        EXPECT_EQ(tab.Refusal()[http::field::content_type], "application/json");
    }
    EXPECT_EQ(Tabs(), 0u);
    // No refused upgrade got as far as a call on the control.
    EXPECT_EQ(RecordedCalls(), std::vector<std::string>{});
}

TEST_F(PanelServerTest, TabsBeyondTheCapAreToldWhyAndTheOthersStay) {
    Serve({.clients = 2});
    LiveSocket a(addr, "/live"), b(addr, "/live");
    ASSERT_TRUE(a.Upgraded() && b.Upgraded());
    LiveSocket c(addr, "/live");
    // The upgrade succeeds even beyond the cap, because the reason travels in a close frame, which
    // needs an open WebSocket.
    ASSERT_TRUE(c.Upgraded());
    // Must come before CloseReason: the reason is known only once a read has met the close frame.
    EXPECT_TRUE(c.Ends());
    EXPECT_EQ(c.CloseReason(), "too many panels are open: 2");
    EXPECT_EQ(Tabs(), 2u);
    ASSERT_TRUE(a.Next());
}

// With a cap of 2, two tabs join and two more are upgraded just to be told why. The fifth is
// refused with a plain 503, its reason in the JSON body instead of a close frame.
TEST_F(PanelServerTest, PastTheTabsAndAsManyBeingToldWhyAnUpgradeIsRefusedAtOnce) {
    Serve({.clients = 2});
    LiveSocket a(addr, "/live"), b(addr, "/live");
    ASSERT_TRUE(a.Upgraded() && b.Upgraded());
    // Told why on their sockets; they don't answer the close, so it runs on.
    LiveSocket c(addr, "/live"), d(addr, "/live");
    ASSERT_TRUE(c.Upgraded() && d.Upgraded());
    // Repeated to show that a refused upgrade takes up no place and frees none.
    for (int i = 0; i < 3; ++i) {
        LiveSocket e(addr, "/live");
        EXPECT_FALSE(e.Upgraded());
        EXPECT_EQ(e.Refusal().result_int(), 503);
        EXPECT_EQ(json::parse(e.Refusal().body())["error"], "too many panels are open: 2");
    }
    // One told why has gone: the next is told why again.
    ASSERT_TRUE(c.Ends());
    EXPECT_EQ(c.CloseReason(), "too many panels are open: 2");
    // The server may not have let go of the socket yet when Ends returns, so a refused upgrade is
    // tried again.
    for (int round = 0; round < 100; ++round) {
        LiveSocket f(addr, "/live");
        if (!f.Upgraded()) continue;
        EXPECT_TRUE(f.Ends());
        EXPECT_EQ(f.CloseReason(), "too many panels are open: 2");
        break;
    }
    EXPECT_EQ(Tabs(), 2u);
    // The tabs within the cap still have their feed: the first message sent on joining is there to
    // read.
    ASSERT_TRUE(a.Next());
}

TEST_F(PanelServerTest, ATabThatStopsReadingIsDroppedAndTheInterfaceStillAnswers) {
    // A small queue, so that the tab falls behind after little traffic.
    Serve({.queuedBytes = 64 * 1024});
    LiveSocket stuck(addr, "/live");
    ASSERT_TRUE(stuck.Upgraded());
    ASSERT_EQ(Tabs(), 1u);
    // In hex, with a space between bytes, 4096 bytes become 12287 characters, so six such messages
    // already exceed the 65536 bytes allowed in the queue.
    const std::string delivery(4096, '$');
    // Far more than the socket's buffers hold: the queue must fill.
    for (int round = 0; round < 200 && Tabs() == 1u; ++round)
        OnLoop([&] {
            // Twenty deliveries go out in each call, about 245 KB of hex. The count of tabs is
            // asked between calls, so the flood stops once the tab is dropped, or after 200 rounds
            // at the latest.
            for (int i = 0; i < 20; ++i)
                feed->OnTraffic({TrafficEvent::Kind::Request, delivery, std::chrono::steady_clock::now()});
            return 0;
        });
    EXPECT_EQ(Tabs(), 0u);
    // Asked on a new connection after the flood, to show that the stuck tab didn't hold up the
    // loop that serves the others.
    const auto state = Exchange(HttpRequest(addr, "GET /state"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->result_int(), 200);
}

}  // namespace
