// How the control interface treats connections: kept alive, pipelined,
// slow, silent, too many, cut off, and the server going away.
#include "ServerFixture.h"

#include <random>

namespace {

using std::chrono::milliseconds;

// Every test here starts its own server with Listen before it connects, because the limits differ:
// some need deadlines short enough to wait out, others need deadlines that can't expire while a
// client is kept waiting.
class ControlConnectionTest : public ServerFixture {
protected:
    // Empty on purpose: a server started here would have its limits fixed before the test could
    // choose them.
    void SetUp() override {}

    // Short deadlines, so that waiting them out stays quick.
    static ControlLimits Quick() {
        // Only the two deadlines are shortened; the connection limit keeps its default.
        ControlLimits limits;
        limits.request = milliseconds(300);
        limits.linger = milliseconds(300);
        return limits;
    }

    // Builds the text of a request without sending it, so that tests can join several or cut one
    // short.
    std::string Get() { return HttpRequest(addr, "GET /state"); }

    // Uses a connection of its own, apart from those the test holds open. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    void ExpectServed() {
        const auto response = Exchange(Get());
        ASSERT_TRUE(response) << "no answer";
        EXPECT_EQ(response->result_int(), 200);
    }
};

TEST_F(ControlConnectionTest, KeptAliveConnectionsAnswerPipelinedRequestsInTurn) {
    Listen();
    HttpClient client(addr);
    // All three requests go out in one send, before any answer is read, so the server has to keep
    // the bytes that follow the first request.
    ASSERT_TRUE(client.Send(HttpRequest(addr, "PUT /weight", R"({"grams": 1})") + Get() +
                            HttpRequest(addr, "PUT /weight", R"({"grams": 2})")));
    // The GET in the middle must see the first weight and not yet the second, which gives 1, 1, 2.
    // Running the requests out of order or side by side would break this sequence.
    for (int grams : {1, 1, 2}) {
        const auto response = client.Receive();
        ASSERT_TRUE(response);
        EXPECT_EQ(response->result_int(), 200);
        EXPECT_TRUE(response->keep_alive());
        EXPECT_EQ(nlohmann::json::parse(response->body())["grams"], grams);
    }
    // A refused request that was read whole leaves the connection usable.
    ASSERT_TRUE(client.Send(HttpRequest(addr, "GET /nowhere") + Get()));
    const auto refused = client.Receive();
    const auto next = client.Receive();
    ASSERT_TRUE(refused && next);
    EXPECT_EQ(refused->result_int(), 404);
    EXPECT_EQ(next->result_int(), 200);
}

TEST_F(ControlConnectionTest, ClosesWhenTheClientAsksOrCantKeepAlive) {
    Listen();
    // The first asks for the close, and the second uses HTTP/1.0, where closing is the default. In
    // the third the end of the bad request can't be known, so the valid GET behind it must get no
    // answer.
    const std::string requests[] = {
        HttpRequest(addr, "GET /state", "", "Connection: close\r\n"),
        "GET /state HTTP/1.0\r\nHost: " + addr + "\r\n\r\n",
        "GARBAGE\r\n\r\n" + Get(),  // nothing after bytes that aren't HTTP is read as a request
    };
    for (const std::string& request : requests) {
        SCOPED_TRACE(request);
        HttpClient client(addr);
        ASSERT_TRUE(client.Send(request));
        const auto response = client.Receive();
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->keep_alive());
        EXPECT_TRUE(client.Closes());
    }
}

TEST_F(ControlConnectionTest, AnswersExpectContinueBeforeTheBody) {
    Listen();
    const std::string body = R"({"grams": 42})";
    HttpClient client(addr);
    // Only the header goes out here, announcing 13 bytes. The body follows once the 100 has
    // arrived, so a server that waited for the body first would leave both sides stuck.
    ASSERT_TRUE(client.Send(HttpRequest(addr, "PUT /weight", "",
                                        "Expect: 100-continue\r\nContent-Type: application/json\r\n"
                                        "Content-Length: " + std::to_string(body.size()) + "\r\n")));
    const auto goOn = client.Receive();
    ASSERT_TRUE(goOn);
    EXPECT_EQ(goOn->result_int(), 100);
    ASSERT_TRUE(client.Send(body));
    const auto response = client.Receive();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result_int(), 200);
    EXPECT_EQ(RecordedCalls(), std::vector<std::string>{R"(change {"grams":42})"});

    // Too large: refused on the header, the body never asked for.
    HttpClient large(addr);
    // No body byte is ever sent, so the 413 can come only from the announced length. The
    // connection has to close, because a client might still send the body and it would be read as
    // the next request.
    ASSERT_TRUE(large.Send(HttpRequest(addr, "PUT /state", "", "Expect: 100-continue\r\nContent-Length: 100000\r\n")));
    const auto refused = large.Receive();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result_int(), 413);
    EXPECT_TRUE(large.Closes());
}

TEST_F(ControlConnectionTest, ASlowOrSilentClientHoldsNobodyElseUp) {
    Listen();  // deadlines far longer than the test
    // Never used again, but it stays connected until the test ends. With the two below, that makes
    // three stalled clients: no bytes, half a header, and 5 of 100 body bytes.
    HttpClient silent(addr);
    HttpClient halfHeader(addr);
    ASSERT_TRUE(halfHeader.Send("PUT /weight HTTP/1.1\r\nHost: " + addr + "\r\nContent-Le"));
    HttpClient halfBody(addr);
    ASSERT_TRUE(halfBody.Send(HttpRequest(addr, "PUT /weight", "", "Content-Length: 100\r\n") + "{\"gra"));
    for (int i = 0; i < 5; ++i) ExpectServed();
    // The first part broke off inside the name Content-Length. A 400 about the content, rather
    // than a malformed header, shows that both pieces were joined correctly.
    ASSERT_TRUE(halfHeader.Send("ngth: 2\r\nContent-Type: application/json\r\n\r\n{}"));
    const auto late = halfHeader.Receive();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->result_int(), 400);  // {} holds neither grams nor kg
}

TEST_F(ControlConnectionTest, ARequestMustArriveWholeWithinItsDeadline) {
    Listen(Quick());
    // Silent from the start, idle after an answer, and trickling a byte at a
    // time: each is closed once its deadline passes.
    HttpClient silent(addr);
    HttpClient idle(addr);
    // The answer must arrive first, so that what runs out afterwards is the wait for a next
    // request.
    ASSERT_TRUE(idle.Send(Get()));
    ASSERT_TRUE(idle.Receive());
    EXPECT_TRUE(silent.Closes());
    EXPECT_TRUE(idle.Closes());

    HttpClient trickle(addr);
    const std::string request = HttpRequest(addr, "GET /state", "", "X-Filler: " + std::string(200, 'x') + "\r\n");
    bool closed = false;
    // The request is over 200 bytes long and each byte is followed by a wait of up to 50 ms, so
    // sending it all would take more than 10 seconds. The 300 ms deadline should strike after
    // about six bytes. If each byte restarted it, the loop would reach the end with closed still
    // false.
    for (std::size_t i = 0; i < request.size() && !closed; ++i) {
        trickle.Send(request.substr(i, 1));
        closed = trickle.Closes(milliseconds(50));
    }
    EXPECT_TRUE(closed) << "served a request trickled over " << request.size() * 50 << " ms";
    ExpectServed();
}

TEST_F(ControlConnectionTest, AtTheLimitTheLongestWaitingConnectionMakesRoom) {
    ControlLimits limits;
    limits.connections = 2;
    Listen(limits);
    HttpClient oldest(addr);
    ASSERT_TRUE(oldest.Send("GET /st"));
    // The wait also fixes the order: it gives the server time to take this connection before the
    // next one arrives.
    ASSERT_FALSE(oldest.Closes(milliseconds(100)));
    HttpClient older(addr);
    ASSERT_TRUE(older.Send("GET /st"));
    // This is the third connection against a limit of two, so one of the waiting ones has to go.
    ExpectServed();
    EXPECT_TRUE(oldest.Closes());
    // Completes the "GET /st" sent earlier.
    ASSERT_TRUE(older.Send("ate HTTP/1.1\r\nHost: " + addr + "\r\n\r\n"));
    const auto response = older.Receive();
    ASSERT_TRUE(response) << "the newer waiting connection was dropped too";
    EXPECT_EQ(response->result_int(), 200);
}

TEST_F(ControlConnectionTest, RandomBytesAndClientsThatVanishLeaveItServing) {
    Listen(Quick());
    // The seed is fixed so that a failing round can be repeated.
    std::mt19937 random(20261222);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::string noise(std::uniform_int_distribution<std::size_t>(1, 20000)(random), '\0');
        for (char& c : noise) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        // Odd rounds get past the header parser, and the noise becomes the body. If it is shorter
        // than 900 bytes the body stays incomplete; if longer, the rest follows as if it were
        // another request.
        if (round % 2) noise = "PUT /state HTTP/1.1\r\nHost: " + addr + "\r\nContent-Length: 900\r\n\r\n" + noise;
        HttpClient client(addr);
        client.Send(noise);
        if (round % 3 == 0) {
            client.Reset();  // gone without a word, possibly mid-request
        } else {
            // Being closed without an answer is acceptable for noise, but any answer must be an
            // error.
            const auto response = client.Receive();
            if (response) {
                EXPECT_GE(response->result_int(), 400);
            }
        }
    }
    ExpectServed();
    // The noise must never have been taken for a valid change.
    for (const std::string& call : RecordedCalls()) EXPECT_EQ(call.rfind("change", 0), std::string::npos) << call;
}

TEST_F(ControlConnectionTest, TheServerGoingAwayDropsItsClientsAndCallsTheControlNoMore) {
    Listen();
    HttpClient kept(addr);
    ASSERT_TRUE(kept.Send(Get()));
    ASSERT_TRUE(kept.Receive());
    HttpClient waiting(addr);
    // 8 of the 15 announced bytes are sent. The other 7 follow after the server is gone, so the
    // request becomes complete only when nobody may act on it.
    ASSERT_TRUE(waiting.Send(HttpRequest(addr, "PUT /weight", "", "Content-Length: 15\r\n") + "{\"grams\""));
    OnLoop([this] { server.reset(); });
    EXPECT_TRUE(kept.Closes());
    // The result isn't checked, because the connection may already be closed.
    waiting.Send(": 1234}");
    EXPECT_TRUE(waiting.Closes());
    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_THROW(HttpClient{addr}, std::runtime_error);  // nobody listens
}

TEST(ControlServerListen, ReportsThePortItBoundAndWhyItCant) {
    boost::asio::io_context io;
    FakeControl control;
    // Port 0 lets the system pick a free port, and Address must report the one picked. The
    // io_context is never run in this test, so listening and its errors have to happen in the
    // constructor.
    const ControlServer first(io, "127.0.0.1", 0, control);
    const std::string address = first.Address();
    EXPECT_EQ(address.rfind("127.0.0.1:", 0), 0u);
    EXPECT_NE(address, "127.0.0.1:0");
    const auto port = static_cast<unsigned short>(std::stoi(address.substr(address.rfind(':') + 1)));

    struct Case {
        const char* address;
        unsigned short port;
        const char* message;
    };
    // The first row fails because the server above still holds that port. An address with a port
    // attached is refused too, as the port is a separate argument.
    const Case cases[] = {
        {"127.0.0.1", port, "can't listen on 127.0.0.1:"},  // in use
        {"scale.example", 0, "not an IP address: scale.example"},
        {"127.0.0.1:80", 0, "not an IP address"},
        {"", 0, "not an IP address"},
        {"192.0.2.1", 0, "can't listen on 192.0.2.1:0"},  // not this machine's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        try {
            ControlServer server(io, c.address, c.port, control);
            ADD_FAILURE() << "listens on " << server.Address();
        } catch (const std::system_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // localhost is the one name accepted, and it means the IPv4 loopback; scale.example above is
    // not looked up.
    EXPECT_EQ(ControlServer(io, "localhost", 0, control).Address().rfind("127.0.0.1:", 0), 0u);
}

}  // namespace
