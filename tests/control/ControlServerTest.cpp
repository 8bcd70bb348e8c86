// The control interface's endpoints and every request it must refuse,
// over a real socket.
#include "ServerFixture.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using Calls = std::vector<std::string>;

// Unlike the connection tests, these leave SetUp to the base fixture, so a server is already
// listening when a test body starts. Tests speak to it over HTTP and look at the control behind it
// through OnLoop and RecordedCalls, which lets them compare what was answered with what really
// happened.
class ControlServerTest : public ServerFixture {
protected:
    // The false turns off exceptions: a body that isn't JSON gives a discarded value, which then
    // fails the caller's comparison instead of ending the test with a parse error.
    json Body(const HttpResponse& response) { return json::parse(response.body(), nullptr, false); }
};

// Every row starts from a fresh control, sends one request and checks three things: the answer,
// the control's state afterwards and the exact calls that led there. A request that gives the
// right answer through an extra or missing call therefore still fails.
TEST_F(ControlServerTest, EachEndpointCallsTheControlAndAnswersTheState) {
    struct Case {
        const char* request;
        const char* body;
        // The complete list in order, so an empty one means that the control must not have been
        // asked to do anything.
        Calls calls;
        json state;  // fields of the answer that must hold
    };
    // The calls show the JSON in compact form, because the control gets the parsed object and not
    // the bytes sent. A weight in kg is passed on as it came, and the state then shows it in
    // grams: 1.234 kg becomes 1234. A query string doesn't affect which endpoint is chosen. An
    // empty object is a valid change of nothing, while PUT /state with no body at all is refused
    // in the table of refusals below.
    const Case cases[] = {
        {"GET /state", "", {}, {{"grams", 0}, {"separator", "point"}, {"where", "/dev/pts/7"}}},
        {"GET /state?verbose=1", "", {}, {{"grams", 0}}},
        {"PUT /weight", R"({"grams": 1234})", {R"(change {"grams":1234})"}, {{"grams", 1234}}},
        {"PUT /weight", R"({"kg": 1.234})", {R"(change {"kg":1.234})"}, {{"grams", 1234}}},
        {"PUT /separator", R"({"separator": "comma"})", {R"(change {"separator":"comma"})"}, {{"separator", "comma"}}},
        {"PUT /state", R"({"grams": 5, "separator": "comma"})", {R"(change {"grams":5,"separator":"comma"})"},
         {{"grams", 5}, {"separator", "comma"}}},
        {"PUT /state", "{}", {"change {}"}, {{"grams", 0}}},
        {"POST /stop", "", {"stop"}, {{"running", false}}},
        {"POST /start", "", {"start"}, {{"running", true}}},
        {"PUT /faults", R"({"delay_ms": 50, "pace": true})", {R"(faults {"delay_ms":50,"pace":true})"}, {}},
        {"POST /unplug", R"({"seconds": 1.5})", {R"(unplug {"seconds":1.5})"}, {{"plugged", false}}},
        // No body at all is "until plugged".
        {"POST /unplug", "", {"unplug {}"}, {{"plugged", false}}},
        {"POST /plug", "", {"plug"}, {{"plugged", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " " + c.body);
        // Assigned in place, because the running server goes on calling this same object. It
        // clears both the state and the recorded calls of the row before.
        OnLoop([this] { control = FakeControl(); });
        // Start and plug must begin from the opposite state. Otherwise the true in the answer
        // could be the value that was there all along, and the row would prove nothing.
        if (std::string(c.request) == "POST /start") OnLoop([this] { control.running = false; });
        if (std::string(c.request) == "POST /plug") OnLoop([this] { control.plugged = false; });
        const auto response = Exchange(HttpRequest(addr, c.request, c.body));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->result_int(), 200) << response->body();
        EXPECT_EQ((*response)[boost::beast::http::field::content_type], "application/json");
        const json body = Body(*response);
        // A row names only the fields it is about. With an empty state, as for faults, this loop
        // has nothing to check and the comparison below does the work.
        for (const auto& [key, value] : c.state.items()) EXPECT_EQ(body[key], value) << key;
        // The answer must be the state after the call, so a server that took the state before
        // making the change would fail here.
        EXPECT_EQ(body, OnLoop([this] { return control.State(); }));
        EXPECT_EQ(RecordedCalls(), c.calls);
    }
}

TEST_F(ControlServerTest, AcceptsTheNamesOfThisServerAndItsOwnOrigin) {
    // The port is read back from the address in use, because Host and Origin must name exactly
    // this one.
    const std::string port = addr.substr(addr.rfind(':') + 1);
    // A Host given here has to take the place of the usual one, as two Host headers would be
    // refused with 400. The localhost origin comes with a localhost Host for a reason: sent to the
    // numeric address it would count as another site.
    const std::string headers[] = {
        "Host: localhost:" + port + "\r\n",
        "Host: LocalHost:" + port + "\r\n",
        "Origin: http://" + addr + "\r\n",
        // The same origin as the Host, however the request reached the server.
        "Host: localhost:" + port + "\r\nOrigin: http://localhost:" + port + "\r\n",
        "Content-Type: application/json; charset=utf-8\r\n",
        "Sec-Fetch-Site: same-origin\r\n",
        "Sec-Fetch-Site: none\r\n",  // typed by the user
    };
    for (const std::string& header : headers) {
        SCOPED_TRACE(header);
        const auto response = Exchange(HttpRequest(addr, "PUT /weight", R"({"grams": 7})", header));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->result_int(), 200) << response->body();
    }
    // One call for each header shows that every request really reached the control, and none of
    // them twice.
    EXPECT_EQ(RecordedCalls().size(), std::size(headers));
}

// Every refusal: its status, its error, and that nothing changed.
TEST_F(ControlServerTest, RefusesBadRequestsAndChangesNothing) {
    const std::string port = addr.substr(addr.rfind(':') + 1);
    // A neighbouring port that is valid and never the server's own: 5000 gives 5001, while 65535
    // gives 1 instead of the impossible 65536.
    const std::string otherPort = std::to_string(std::stoi(port) == 65535 ? 1 : std::stoi(port) + 1);
    const std::string weight = R"({"grams": 1234})";
    // Puts the number inside that many arrays: nested(2) gives {"grams": [[1]]}. The brackets are
    // balanced, so the depth is the only thing wrong with the syntax.
    auto nested = [](int depth) {
        return R"({"grams": )" + std::string(static_cast<std::size_t>(depth), '[') + "1" +
               std::string(static_cast<std::size_t>(depth), ']') + "}";
    };
    struct Case {
        const char* name;
        std::string request;
        int status;
        // Only a part of the message, so that its wording can change around the words that matter.
        std::string error;     // part of the answer's "error"
        // Separates the two layers that can refuse. Syntax, headers, paths and the choice of
        // fields are settled before the control is called; ranges and unknown fields in a state
        // change are for the control to judge. In the second case exactly one call is recorded,
        // although nothing changes.
        bool reachesControl;   // the Control is asked and refuses
        // Compared in every row. A missing header reads as empty text, so "" also demands that
        // answers other than 405 carry no Allow.
        std::string allow;
    };
    // Some rows sit on a boundary. 1e400 doesn't fit a double and fails in parsing, while the
    // 30-digit integer does fit and is left for the control to refuse. The chunks hold 0x1000 +
    // 0x10 = 4112 bytes, and with no length announced the excess over 4096 shows only as they add
    // up. In the row with one bad field of two, the good grams must not be applied either: a
    // change happens whole or not at all.
    const Case cases[] = {
        {"not JSON", HttpRequest(addr, "PUT /weight", R"({"grams": })"), 400, "not valid JSON", false, ""},
        {"trailing bytes", HttpRequest(addr, "PUT /weight", weight + " x"), 400, "not valid JSON", false, ""},
        {"not an object", HttpRequest(addr, "PUT /weight", "[1234]"), 400, "must be a JSON object", false, ""},
        {"no body", HttpRequest(addr, "PUT /weight"), 400, "empty", false, ""},
        {"state with no body", HttpRequest(addr, "PUT /state"), 400, "empty", false, ""},
        {"grams and kg", HttpRequest(addr, "PUT /weight", R"({"grams": 1, "kg": 0.001})"), 400, "exactly one", false, ""},
        {"other field", HttpRequest(addr, "PUT /weight", R"({"pounds": 2})"), 400, "exactly one", false, ""},
        {"field too many", HttpRequest(addr, "PUT /weight", R"({"grams": 1, "separator": "comma"})"), 400,
         "exactly one", false, ""},
        {"field twice", HttpRequest(addr, "PUT /weight", R"({"grams": 1, "grams": 2})"), 400, "given twice", false, ""},
        {"field twice inside", HttpRequest(addr, "PUT /state", R"({"a": {"b": 1, "b": 2}})"), 400, "given twice",
         false, ""},
        {"not UTF-8", HttpRequest(addr, "PUT /separator", "{\"separator\": \"\xff\xfe\"}"), 400, "not valid JSON",
         false, ""},
        {"lone surrogate", HttpRequest(addr, "PUT /separator", R"({"separator": "\ud800"})"), 400, "not valid JSON",
         false, ""},
        {"number too large", HttpRequest(addr, "PUT /weight", R"({"grams": 1e400})"), 400, "too large", false, ""},
        {"nested too deep", HttpRequest(addr, "PUT /weight", nested(40)), 400, "nested deeper", false, ""},
        {"grams out of range", HttpRequest(addr, "PUT /weight", R"({"grams": 15001})"), 400, "grams is out of range",
         true, ""},
        {"huge integer", HttpRequest(addr, "PUT /weight", R"({"grams": 123456789012345678901234567890})"), 400,
         "grams is out of range", true, ""},
        {"negative kg", HttpRequest(addr, "PUT /weight", R"({"kg": -0.001})"), 400, "kg is out of range", true, ""},
        {"grams as text", HttpRequest(addr, "PUT /weight", R"({"grams": "1234"})"), 400, "grams is out of range",
         true, ""},
        {"unknown separator", HttpRequest(addr, "PUT /separator", R"({"separator": "semicolon"})"), 400,
         "separator is out of range", true, ""},
        {"separator misnamed", HttpRequest(addr, "PUT /separator", R"({"sep": "comma"})"), 400, "separator", false,
         ""},
        {"one bad field of two", HttpRequest(addr, "PUT /state", R"({"grams": 5, "colour": "red"})"), 400,
         "colour is out of range", true, ""},
        {"body too big", HttpRequest(addr, "PUT /state", "{\"a\": \"" + std::string(5000, 'x') + "\"}"), 413,
         "larger than 4096", false, ""},
        // Refused on its length while it is still being sent.
        {"body far too big", HttpRequest(addr, "PUT /state", "{\"a\": \"" + std::string(600000, 'x') + "\"}"), 413,
         "larger than 4096", false, ""},
        {"chunked body too big",
         HttpRequest(addr, "PUT /state", "", "Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n") +
             "1000\r\n" + std::string(4096, ' ') + "\r\n10\r\n" + std::string(16, ' ') + "\r\n0\r\n\r\n",
         413, "larger than 4096", false, ""},
        {"header too big", HttpRequest(addr, "GET /state", "", "X-Filler: " + std::string(9000, 'x') + "\r\n"), 431,
         "header is larger", false, ""},
        {"target too long", HttpRequest(addr, "GET /state?" + std::string(9000, 'q')), 431, "header is larger", false,
         ""},
        {"control byte in a header", HttpRequest(addr, "GET /state", "", std::string("X-A: a\0b\r\n", 9)), 400,
         "malformed", false, ""},
        {"request line not HTTP", "GARBAGE\r\n\r\n", 400, "malformed", false, ""},
        {"bad version", "GET /state HTTP/9\r\nHost: " + addr + "\r\n\r\n", 400, "malformed", false, ""},
        {"bad content length", "PUT /weight HTTP/1.1\r\nHost: " + addr + "\r\nContent-Length: -5\r\n\r\n", 400,
         "malformed", false, ""},
        {"two lengths", "PUT /weight HTTP/1.1\r\nHost: " + addr + "\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         400, "malformed", false, ""},
        {"bad chunk", HttpRequest(addr, "PUT /state", "", "Transfer-Encoding: chunked\r\n") + "zz\r\n{}\r\n0\r\n\r\n",
         400, "malformed", false, ""},
        // Framing the parser would otherwise ignore, reading the body as the next request.
        {"transfer coding not chunked",
         HttpRequest(addr, "PUT /state", "", "Transfer-Encoding: gzip\r\nContent-Type: application/json\r\n") + "{}",
         400, "Transfer-Encoding", false, ""},
        {"chunked twice",
         HttpRequest(addr, "PUT /state", "", "Transfer-Encoding: chunked, chunked\r\n") + "2\r\n{}\r\n0\r\n\r\n", 400,
         "Transfer-Encoding", false, ""},
        {"GET on weight", HttpRequest(addr, "GET /weight"), 405, "use PUT", false, "PUT"},
        {"DELETE on state", HttpRequest(addr, "DELETE /state"), 405, "use GET, PUT", false, "GET, PUT"},
        {"POST on state", HttpRequest(addr, "POST /state", weight), 405, "use GET, PUT", false, "GET, PUT"},
        {"GET on start", HttpRequest(addr, "GET /start"), 405, "use POST", false, "POST"},
        {"preflight", HttpRequest(addr, "OPTIONS /weight", "", "Origin: http://" + addr + "\r\n"), 405, "use PUT",
         false, "PUT"},
        {"unknown path", HttpRequest(addr, "GET /weights"), 404, "no such path", false, ""},
        {"trailing slash", HttpRequest(addr, "GET /state/"), 404, "no such path", false, ""},
        {"absolute form", HttpRequest(addr, "GET http://" + addr + "/state"), 404, "no such path", false, ""},
        {"foreign Host", HttpRequest(addr, "PUT /weight", weight, "Host: scale.attacker.example:" + port + "\r\n"),
         403, "Host", false, ""},
        {"foreign Host on GET", HttpRequest(addr, "GET /state", "", "Host: attacker.example\r\n"), 403, "Host", false,
         ""},
        {"Host with another port", HttpRequest(addr, "PUT /weight", weight, "Host: 127.0.0.1:" + otherPort + "\r\n"),
         403, "Host", false, ""},
        {"Host of another address", HttpRequest(addr, "PUT /weight", weight, "Host: 127.0.0.2:" + port + "\r\n"), 403,
         "Host", false, ""},
        {"Host without port", HttpRequest(addr, "PUT /weight", weight, "Host: 127.0.0.1\r\n"), 403, "Host", false, ""},
        {"no Host", "PUT /weight HTTP/1.1\r\nContent-Length: 15\r\n\r\n" + weight, 400, "Host", false, ""},
        {"two Hosts", HttpRequest(addr, "PUT /weight", weight, "Host: " + addr + "\r\nHost: attacker.example\r\n"),
         400, "Host", false, ""},
        {"cross-site Origin", HttpRequest(addr, "PUT /weight", weight, "Origin: http://attacker.example\r\n"), 403,
         "other sites", false, ""},
        {"cross-site Origin on POST", HttpRequest(addr, "POST /stop", "", "Origin: https://attacker.example\r\n"),
         403, "other sites", false, ""},
        {"opaque Origin", HttpRequest(addr, "POST /stop", "", "Origin: null\r\n"), 403, "other sites", false, ""},
        {"Origin of another local port", HttpRequest(addr, "POST /stop", "", "Origin: http://localhost:" + otherPort + "\r\n"),
         403, "other sites", false, ""},
        {"Origin over https", HttpRequest(addr, "POST /stop", "", "Origin: https://" + addr + "\r\n"), 403,
         "other sites", false, ""},
        {"Origin with a path", HttpRequest(addr, "POST /stop", "", "Origin: http://" + addr + "/x\r\n"), 403,
         "other sites", false, ""},
        {"sent for another site", HttpRequest(addr, "POST /stop", "", "Sec-Fetch-Site: cross-site\r\n"), 403,
         "other sites", false, ""},
        {"sent for a page on another port", HttpRequest(addr, "POST /stop", "", "Sec-Fetch-Site: same-site\r\n"), 403,
         "other sites", false, ""},
        {"form post", HttpRequest(addr, "POST /stop", "a=1", "Content-Type: application/x-www-form-urlencoded\r\n"),
         415, "application/json", false, ""},
        {"text body", HttpRequest(addr, "PUT /weight", weight, "Content-Type: text/plain\r\n"), 415,
         "application/json", false, ""},
        {"Control fails", HttpRequest(addr, "PUT /state", R"({"explode": 1})"), 500, "exploded", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the calls are cleared. The state carries over from row to row, which is harmless as
        // long as no refusal changes it, and that is checked below.
        OnLoop([this] { control.calls.clear(); });
        // Read before the request goes out, to have something to compare with afterwards.
        const json before = OnLoop([this] { return control.State(); });
        const auto response = Exchange(c.request);
        // Even a client still sending a body of 600000 bytes must be able to read its refusal, not
        // just find the connection cut.
        ASSERT_TRUE(response);
        EXPECT_EQ(response->result_int(), c.status) << response->body();
        const json body = Body(*response);
        // Every refusal, including those for bytes that aren't HTTP, has to be a JSON object with
        // a text in "error". A failure here ends the whole test, so the rows after it aren't
        // tried.
        ASSERT_TRUE(body.is_object() && body["error"].is_string()) << response->body();
        EXPECT_NE(body["error"].get<std::string>().find(c.error), std::string::npos) << body["error"];
        EXPECT_EQ((*response)[boost::beast::http::field::allow], c.allow);
        // Holds for the row where the control fails with a 500 as well: an error halfway must
        // leave no trace in the state.
        EXPECT_EQ(OnLoop([this] { return control.State(); }), before);
        const Calls calls = RecordedCalls();
        // Exactly one call where the control decides, so a refused change must not be tried again.
        EXPECT_EQ(calls.size(), c.reachesControl ? 1u : 0u);
    }
}

// The request itself is fine here and the control's situation is what prevents it, hence 409 and
// not 400. The control's own text is passed on, because it tells the user what to put right.
TEST_F(ControlServerTest, AFailedStartOrPlugIsAConflictWithTheControlsReason) {
    // Both failures are set up in one step. The control starts out stopped and unplugged, so that
    // each request has something to do and a reason to fail.
    OnLoop([this] {
        control.running = false;
        control.startError = "can't open ttyUSB0: busy";
        control.plugged = false;
        control.plugError = "can't plug back: can't listen on 127.0.0.1:4000: Address already in use";
    });
    auto response = Exchange(HttpRequest(addr, "POST /start"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result_int(), 409);
    // The whole body is compared: a failed start answers the reason alone, without the state that
    // a successful one returns.
    EXPECT_EQ(Body(*response), json({{"error", "can't open ttyUSB0: busy"}}));
    // A start that failed must not leave the control marked as running.
    EXPECT_FALSE(OnLoop([this] { return control.running; }));

    response = Exchange(HttpRequest(addr, "POST /plug"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result_int(), 409);
    EXPECT_NE(Body(*response)["error"].get<std::string>().find("Address already in use"), std::string::npos);
    EXPECT_FALSE(OnLoop([this] { return control.plugged; }));
}

// JSON text must be UTF-8, and the JSON library by default throws when it writes a string that
// isn't. A device path may hold any bytes, so one odd name must not turn every answer about the
// state into an error.
TEST_F(ControlServerTest, AnswersWhatTheControlSaysEvenWhenItIsNotUtf8) {
    // The byte 0xFF can't occur anywhere in valid UTF-8.
    OnLoop([this] { control.where = "/dev/\xff"; });
    const auto response = Exchange(HttpRequest(addr, "GET /state"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result_int(), 200);
    // The bad byte comes back as U+FFFD, the replacement character, which is EF BF BD in UTF-8.
    // The rest of the path is kept.
    EXPECT_EQ(Body(*response)["where"], "/dev/\xef\xbf\xbd");
}

// Replaces the base SetUp instead of extending it, so the only server is the one on ::1. The tests
// of the parent class aren't repeated here; only those written for this fixture run on IPv6.
class ControlServerOnIpv6 : public ControlServerTest {
protected:
    void SetUp() override {
        try {
            Listen({}, "::1");
        } catch (const std::system_error& e) {
            // A machine without IPv6 is no fault of the server, so the test is skipped and its
            // body doesn't run. Only a system error counts as that; any other exception still
            // fails the test.
            GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
        }
    }
};

TEST_F(ControlServerOnIpv6, TakesItsOwnBracketedAddressAndLocalhost) {
    // The address must come with brackets, since without them its last colon couldn't be told from
    // the one before the port. The port is cut out next, so there is no point in going on if this
    // fails.
    ASSERT_EQ(addr.rfind("[::1]:", 0), 0u) << addr;
    // Searching from the end matters here, because the address has colons of its own: "[::1]:5000"
    // gives 5000.
    const std::string port = addr.substr(addr.rfind(':') + 1);
    const struct {
        std::string host;
        int status;
    } cases[] = {{addr, 200}, {"localhost:" + port, 200}, {"127.0.0.1:" + port, 403}, {"::1:" + port, 403}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // The connection goes to the same address each time; only the Host header differs, so it
        // alone decides the status.
        const auto response = Exchange(HttpRequest(addr, "GET /state", "", "Host: " + c.host + "\r\n"));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->result_int(), c.status);
    }
}

}  // namespace
