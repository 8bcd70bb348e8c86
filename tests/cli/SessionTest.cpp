// The scale session behind stdin and the control interface: every command
// gets one answer, a wrong one changes nothing, a change is whole or none.
#include "Session.h"

#include "LineBacklog.h"
#include "TrafficLog.h"
#include "uPeso.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A port that opens (unless refused) and never has anything waiting.
class QuietPort final : public SerialPort {
public:
    // A system error number such as EBUSY; 0 lets Open succeed.
    int refuseWith = 0;
    THandle Open(const std::string&, int& error) override {
        if (refuseWith) {
            error = refuseWith;
            return INVALID_HANDLE_VALUE;
        }
        // Any value other than INVALID_HANDLE_VALUE would do, as the other methods ignore the
        // handle.
        return 7;
    }
    bool Configure(THandle, const LineSettings&, int&) override { return true; }
    // Success with a count of 0 means an open port on which nobody speaks, which is why requests
    // and replies stay 0 in the expected answers.
    bool BytesWaiting(THandle, std::size_t& count) override {
        count = 0;
        return true;
    }
    bool Read(THandle, char*, std::size_t, std::size_t&) override { return false; }
    bool Lost(THandle) override { return false; }
    void Write(THandle, const std::string&) override {}
    void Close(THandle) override {}
    // Sleeps for real, so that a loop polling this silent port doesn't spin.
    void Pause(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// The list every message about a wrong command ends with.
#define Commands                                                                                          \
    "the commands are weight KG, load KG, tare [clear|KG], zero, motion auto|on|off, unit kg|g|lb|oz, protocol NAME, line " \
    "SPEED[,FRAMING]|default, separator point|comma, status, start, stop, quit"

// Gives each test a stopped session of its own with a load of 1234 g and a point as separator. The
// order of the members matters: the log uses the backlog and the session uses the port and the
// log, so each is built after what it needs and destroyed before it.
class SessionFixture : public ::testing::Test {
protected:
    // Declared before the backlog, which can still hand over lines while it is being destroyed.
    std::vector<std::string> said;
    LineBacklog backlog{[this](const std::string& line) { said.push_back(line); },
                        [](std::uint64_t) { return std::string(); }};
    TrafficLog log{backlog, TrafficLog::Format::Text, false, std::chrono::steady_clock::now()};
    QuietPort port;
    // The first name appears in messages such as "can't open ttyX", the second is what the state
    // reports as where.
    Session session{port, {"ttyX", "/dev/ttyX"}, log, 1234, '.'};
};

// The rows are one sequence on one session, so each answer depends on the rows before it. After
// "weight 2,5" the text is 002.500, because a comma in the input doesn't change the separator;
// "separator comma" then turns the same 2500 g into 002,500. A second start or stop is answered
// with ok and the unchanged state. Moving or removing a row changes the answers expected after it.
TEST_F(SessionFixture, EveryCommandGetsItsOneAnswer) {
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"status", "ok grams=1234 text=001.234 separator=point running=false where=/dev/ttyX requests=0 replies=0"},
        {"weight 2,5", "ok grams=2500 text=002.500 separator=point running=false where=/dev/ttyX requests=0 replies=0"},
        {"separator comma", "ok grams=2500 text=002,500 separator=comma running=false where=/dev/ttyX requests=0 replies=0"},
        {"  weight\t15  ", "ok grams=15000 text=015,000 separator=comma running=false where=/dev/ttyX requests=0 replies=0"},
        {"start", "ok grams=15000 text=015,000 separator=comma running=true where=/dev/ttyX requests=0 replies=0"},
        {"start", "ok grams=15000 text=015,000 separator=comma running=true where=/dev/ttyX requests=0 replies=0"},
        {"weight 0", "ok grams=0 text=000,000 separator=comma running=true where=/dev/ttyX requests=0 replies=0"},
        {"stop", "ok grams=0 text=000,000 separator=comma running=false where=/dev/ttyX requests=0 replies=0"},
        {"stop", "ok grams=0 text=000,000 separator=comma running=false where=/dev/ttyX requests=0 replies=0"},
        {"quit", "ok quit"},
    };
    for (const auto& c : cases) EXPECT_EQ(session.Execute(c.line), c.answer) << c.line;
    // The separator also lives in a global outside the session, so the state alone wouldn't show
    // that it was passed on.
    EXPECT_EQ(SeparadorDecimal, ',');  // the reply rule reads it
}

TEST_F(SessionFixture, AWrongCommandSaysWhatWasWrongAndChangesNothing) {
    const struct {
        // A std::string and not a char pointer, because one row has a NUL inside: the length 7
        // keeps the "ght" after it, where a pointer would end at "wei".
        std::string line;
        const char* error;
    } cases[] = {
        {"weight 15.001", "error: weight must be 0 to 15.000 kg, at most three decimals, '.' or ','; got \"15.001\""},
        {"weight -1", "error: weight must be 0 to 15.000 kg, at most three decimals, '.' or ','; got \"-1\""},
        {"weight 1.2345", "error: weight must be 0 to 15.000 kg, at most three decimals, '.' or ','; got \"1.2345\""},
        {"weight", "error: weight must be 0 to 15.000 kg, at most three decimals, '.' or ','; got no value"},
        {"weight 1 2", "error: weight must be 0 to 15.000 kg, at most three decimals, '.' or ','; got more than one value"},
        {"separator dot", "error: separator must be point or comma"},
        {"separator", "error: separator must be point or comma"},
        {"status now", "error: status takes no value"},
        {"quit now", "error: quit takes no value"},
        {"WEIGHT 1", "error: unknown command \"WEIGHT\"; " Commands},
        {std::string("wei\0ght", 7) + " 1", "error: unknown command \"wei<NUL>ght\"; " Commands},
        {"", "error: empty line; " Commands},
        {std::string(5000, 'x'), "error: line too long"},
    };
    // Taken once for all rows: since none may change anything, a change by one row shows in that
    // row and in those after it.
    const nlohmann::json before = session.State();
    for (const auto& c : cases) {
        EXPECT_EQ(session.Execute(c.line), c.error) << c.line;
        EXPECT_EQ(session.State(), before) << c.line;
    }
    // The global outlives a session. When the test above ran in the same process it left a comma
    // there, so the new session must have set its own point.
    EXPECT_EQ(SeparadorDecimal, '.');
}

TEST_F(SessionFixture, APortThatWontOpenGivesTheSystemsReasonAndStaysStopped) {
    port.refuseWith = EBUSY;
    const std::string answer = session.Execute("start");
    // Compares the start of the answer, up to and including the system's text for the error; more
    // may follow it.
    EXPECT_EQ(answer.rfind("error: can't open ttyX: " + SystemErrorText(EBUSY), 0), 0u) << answer;
    EXPECT_FALSE(session.State()["running"].get<bool>());
}

TEST_F(SessionFixture, AChangeIsWholeOrNone) {
    using nlohmann::json;
    const struct {
        // A braced list of pairs whose first parts are strings becomes a JSON object, so the rows
        // that aren't objects are built with json::array or from a plain string.
        json fields;
        bool ok;
        // The weight after the row, and for a refused row the one left by the last accepted row: 3
        // g with a comma. The accepted rows show the conversion, kg 1.5 to 1500 and the text
        // "2,25" to 2250. Text is taken for kg but not for grams, and an empty object is a valid
        // change of nothing.
        int grams;
        const char* separator;
    } cases[] = {
        {json{{"grams", 2000}}, true, 2000, "point"},
        {json{{"kg", 1.5}}, true, 1500, "point"},
        {json{{"kg", 0.001}}, true, 1, "point"},
        {json{{"kg", 15}}, true, 15000, "point"},
        {json{{"kg", "2,25"}}, true, 2250, "point"},
        {json{{"grams", 3}, {"separator", "comma"}}, true, 3, "comma"},
        {json::object(), true, 3, "comma"},
        // Each wrong row would change the weight too if applied halfway.
        {json{{"grams", 9}, {"separator", "dot"}}, false, 3, "comma"},
        {json{{"grams", 15001}}, false, 3, "comma"},
        {json{{"grams", -1}}, false, 3, "comma"},
        {json{{"grams", 1.5}}, false, 3, "comma"},
        {json{{"grams", "12"}}, false, 3, "comma"},
        {json{{"grams", true}}, false, 3, "comma"},
        {json{{"kg", 1.2345}}, false, 3, "comma"},
        {json{{"kg", 15.001}}, false, 3, "comma"},
        {json{{"kg", -0.5}}, false, 3, "comma"},
        {json{{"kg", 1e-7}}, false, 3, "comma"},
        {json{{"kg", nullptr}}, false, 3, "comma"},
        {json{{"grams", 1}, {"kg", 1}}, false, 3, "comma"},
        {json{{"separator", 1}}, false, 3, "comma"},
        {json{{"grams", 5}, {"colour", 1}}, false, 3, "comma"},
        {json::array({1, 2}), false, 3, "comma"},
        {json("grams"), false, 3, "comma"},
    };
    for (const auto& c : cases) {
        const Control::Result result = session.Change(c.fields);
        EXPECT_EQ(result.ok, c.ok) << c.fields.dump();
        // A result has an error text exactly when it isn't ok, which callers can rely on.
        EXPECT_EQ(result.ok, result.error.empty()) << c.fields.dump();
        EXPECT_EQ(session.State()["grams"], c.grams) << c.fields.dump();
        EXPECT_EQ(session.State()["separator"], c.separator) << c.fields.dump();
    }
}

// Compares the whole object, so a field added to State fails here until it is listed. With no tare
// and a zero of 0.000, load, gross, net and shown are all 1.234; a tare that isn't set is null and
// not "0.000".
TEST_F(SessionFixture, TheStateHasEveryField) {
    // The result isn't checked here; a failed start would show as running being false.
    session.Start();
    EXPECT_EQ(session.State(), (nlohmann::json{{"grams", 1234},
                                               {"text", "001.234"},
                                               {"separator", "point"},
                                               {"running", true},
                                               {"where", "/dev/ttyX"},
                                               {"requests", 0},
                                               {"replies", 0},
                                               {"protocol", "dollar"},
                                               {"line", "9600,8N1"},
                                               {"load", "1.234"},
                                               {"zero", "0.000"},
                                               {"tare", nullptr},
                                               {"gross", "1.234"},
                                               {"net", "1.234"},
                                               {"shown", "1.234"},
                                               {"unit", "kg"},
                                               {"motion", "auto"},
                                               {"stable", true},
                                               {"overload", false},
                                               {"underload", false},
                                               {"capacity", "15.000"}}));
}

}  // namespace
