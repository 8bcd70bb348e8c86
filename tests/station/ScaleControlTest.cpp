// The running scale behind stdin and the control interface: every command
// gets one answer, a wrong one changes nothing, a change is whole or none.
#include "ProtocolNames.h"
#include "ScaleControl.h"

#include "Grams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A port that opens (unless refused) and never has anything waiting.
class QuietPort final : public SerialPort {
public:
    // Zero lets Open succeed; any other value makes each Open fail with that value as its error. A
    // test can set it after the fixture is built, because building the runtime doesn't start it.
    int refuseWith = 0;
    THandle Open(const std::string&, int& error) override {
        if (refuseWith) {
            error = refuseWith;
            return INVALID_HANDLE_VALUE;
        }
        // Any number but INVALID_HANDLE_VALUE will do: no other method here looks at the handle.
        return 7;
    }
    bool Configure(THandle, const LineSettings&, int&) override { return true; }
    // Succeeds with a count of zero, so the line looks healthy but silent. The tests with a
    // started scale depend on it: their exact answers expect requests and replies to stay at 0.
    bool BytesWaiting(THandle, std::size_t& count) override {
        count = 0;
        return true;
    }
    bool Read(THandle, char*, std::size_t, std::size_t&) override { return false; }
    bool Lost(THandle) override { return false; }
    void Write(THandle, const std::string&) override {}
    void Close(THandle) override {}
    // A real sleep, so a loop that pauses between looks at this silent port gives up the processor
    // instead of spinning.
    void Pause(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// The list every message about a wrong command ends with.
#define Commands                                                                                          \
    "the commands are weight KG, load KG, load VALUE UNIT, tare [clear|KG|VALUE UNIT], zero, "             \
    "key tare|zero|print|home [held], motion auto|on|off, unit kg|g|lb|oz|gn, count KG|VALUE UNIT|sample N|off, "   \
    "protocol NAME, line SPEED[,FRAMING]|default, separator point|comma, status, start, stop, quit"
// Kept apart from Commands because an unknown command is answered with both lists and an empty
// line with the first alone. Both are macros of string literals so that the compiler joins them to
// the text beside them in the tables; a std::string constant couldn't be joined that way.
#define AndFaults                                                                                            \
    ", and the faults: delay MS [JITTER_MS], pace on|off, drop P, drop next N, garble P, truncate P, noise D, " \
    "garbage N, unplug [SECONDS], plug, power on|off, faults clear"

RuntimeSettings Holding(long long grams) {
    RuntimeSettings settings;
    settings.load = GramsMass(grams);
    return settings;
}

// GoogleTest builds a new one for each test, so no state passes from test to test, only from row
// to row within one. The members stand in order of need: the runtime is built on the port and the
// session on the runtime, and they are destroyed the other way round. Reordering them would hand
// out references to objects not yet built.
class SessionFixture : public ::testing::Test {
protected:
    QuietPort port;
    // The two names show up in different places: a failed start says "can't open ttyX", while the
    // status line and the state give /dev/ttyX as where.
    ScaleRuntime runtime{port, {"ttyX", "/dev/ttyX"}, Holding(1234)};
    ScaleControl session{runtime};
};

// The rows are one conversation, not separate cases: each answer carries what the earlier rows
// left behind, so their order matters. "weight 2,5" is read with a comma yet shown as 002.500,
// since the separator of the reply changes only with the separator command. A second start or stop
// is answered like the first.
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
}

// Rows cover values out of range, too many decimals, missing and surplus values, and lines that
// are no command at all. Names are matched by case, so WEIGHT is unknown, and a NUL inside a name
// is spelled out as <NUL> in the answer instead of cutting it short.
TEST_F(SessionFixture, AWrongCommandSaysWhatWasWrongAndChangesNothing) {
    const struct {
        // A std::string, not a char pointer, because one row has a NUL in its middle. That row
        // gives its length, 7, explicitly: w, e, i, NUL, g, h, t. Without it the text would end
        // after "wei".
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
        {"WEIGHT 1", "error: unknown command \"WEIGHT\"; " Commands AndFaults},
        {std::string("wei\0ght", 7) + " 1", "error: unknown command \"wei<NUL>ght\"; " Commands AndFaults},
        {"", "error: empty line; " Commands},
        {std::string(5000, 'x'), "error: line too long"},
    };
    // One snapshot serves all rows, since none of them may change anything. It holds the whole
    // state, so a side effect on a field other than the weight is caught too.
    const nlohmann::json before = session.State();
    for (const auto& c : cases) {
        EXPECT_EQ(session.Execute(c.line), c.error) << c.line;
        EXPECT_EQ(session.State(), before) << c.line;
    }
}

TEST_F(SessionFixture, APortThatWontOpenGivesTheSystemsReasonAndStaysStopped) {
    // Set before the start command, which is what opens the port.
    port.refuseWith = EBUSY;
    const std::string answer = session.Execute("start");
    // rfind with position 0 looks for a match at the very start only, so this is a prefix test:
    // whatever follows the system's reason is left free. The reason comes from SystemErrorText for
    // the same code, so the test doesn't depend on the platform's wording.
    EXPECT_EQ(answer.rfind("error: can't open ttyX: " + SystemErrorText(EBUSY), 0), 0u) << answer;
    EXPECT_FALSE(session.State()["running"].get<bool>());
}

TEST_F(SessionFixture, AChangeIsWholeOrNone) {
    using nlohmann::json;
    const struct {
        json fields;
        bool ok;
        // The weight expected after the row, whether it was accepted or refused.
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
        // Success and an empty error must go together: a refusal has to give a reason, and a
        // success must not leave one.
        EXPECT_EQ(result.ok, result.error.empty()) << c.fields.dump();
        EXPECT_EQ(session.State()["grams"], c.grams) << c.fields.dump();
        EXPECT_EQ(session.State()["separator"], c.separator) << c.fields.dump();
    }
}

// Compares the whole object, so a field added, dropped or renamed fails here and the list has to
// be kept in step. The order of the fields doesn't matter to the comparison. Nothing is tared or
// counted yet, so those fields must be present as null, not left out.
TEST_F(SessionFixture, TheStateHasEveryField) {
    // Started directly instead of by a command; the expected running=true comes from this call.
    session.Start();
    EXPECT_EQ(session.State(), (nlohmann::json{{"grams", 1234},
                                               {"text", "001.234"},
                                               {"separator", "point"},
                                               {"running", true},
                                               {"where", "/dev/ttyX"},
                                               {"path", nullptr},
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
                                               {"load_shown", "1.234"},
                                               {"gross_shown", "1.234"},
                                               {"net_shown", "1.234"},
                                               {"tare_shown", nullptr},
                                               {"unit", "kg"},
                                               {"motion", "auto"},
                                               {"stable", true},
                                               {"overload", false},
                                               {"underload", false},
                                               {"capacity", "15.000"},
                                               {"capacity_shown", "15.000"},
                                               {"heaviest_shown", "15.000"},
                                               {"division_shown", "0.001"},
                                               {"display", nullptr},
                                               {"pieces", nullptr},
                                               {"piece_weight", nullptr},
                                               {"piece_weight_shown", nullptr},
                                               {"key_mode", 1}}));
}

// What a person reads is in the scale's unit at its division: on a 220 g by
// 0.1 mg balance the kg fields' three decimals hide what the shown ones keep.
TEST(ScaleControl, TheStatusLineGivesTheWeightsAsTheScaleShowsThem) {
    QuietPort port;
    RuntimeSettings balance;
    balance.protocol = "sics";
    balance.scale.unit = Unit::g;
    // The capacity is counted in nanograms: 220 g is 220,000,000,000, too large for 32 bits, so
    // the product needs a wider integer.
    balance.scale.capacity = 220 * NanogramsPer(Unit::g);
    // One step in the fourth decimal of the unit, 0.0001 g. This is why the shown weights below
    // have four decimals, even the tare given as 1.5.
    balance.scale.division = {1, 4};
    ScaleRuntime runtime{port, {"ttyX", "/dev/ttyX"}, balance};
    ScaleControl session{runtime};
    // The load is set first because the net of the next command is worked out from it. The scale
    // isn't started: commands change its state while it is stopped.
    ASSERT_EQ(session.Execute("load 12.3456 g").rfind("ok ", 0), 0u);
    const std::string line = session.Execute("tare 1.5 g");
    // 12.3456 g less the tare of 1.5 g leaves 10.8456 g, while the kg field shows only 0.012 of
    // 0.0123456. The blanks around each field matter: the leading one keeps " shown=" from
    // matching inside "load_shown=", and the trailing one makes sure that no further digits
    // follow.
    for (const char* field : {" load=0.012 ", " shown=10.8456 ", " load_shown=12.3456 ", " gross_shown=12.3456 ",
                              " net_shown=10.8456 ", " tare_shown=1.5000 ", " unit=g "})
        EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
}

}  // namespace

namespace {

// A session speaking a protocol other than "$", as the scale's own commands see it.
class ProtocolSessionFixture : public SessionFixture {
protected:
    // Protocol and weight go in one change, so each test begins with sics and 1 kg. If it is
    // refused, the failed ASSERT in SetUp keeps the test body from running on the wrong protocol.
    void SetUp() override { ASSERT_TRUE(session.Change({{"protocol", "sics"}, {"grams", 1000}}).ok); }
};

// With sics a load may reach 30 kg while a tare stays within 15 kg. The limits are told in the
// unit the command used, cut and not rounded up: 30 kg is 66.1387 lb and is given as 66.138, 15 kg
// is 529.1094 oz and is given as 529.109. The row "load 20" has to succeed, because the three
// after it need 20 kg on the scale: too much to zero, to tare, or to take over to dollar.
TEST_F(ProtocolSessionFixture, AWrongScaleCommandSaysWhatWasWrongAndChangesNothing) {
    const struct {
        std::string line;
        // The message without its "error: " prefix, which is added when comparing. Empty marks a
        // row that must succeed. It is a std::string because one message ends with the list of
        // protocol names, built at run time.
        std::string error;
    } cases[] = {
        {"load 30.001", "load must be 0 to 30.000 kg, at most three decimals, '.' or ','; got \"30.001\""},
        {"load -1", "load must be 0 to 30.000 kg, at most three decimals, '.' or ','; got \"-1\""},
        {"weight", "weight must be 0 to 30.000 kg, at most three decimals, '.' or ','; got no value"},
        {"tare 15.001", "tare must be true, false or a weight of 0 to 15.000 kg, at most three decimals, '.' or ','"},
        {"tare clear now", "tare takes nothing, clear or a weight"},
        {"tare x", "tare must be true, false or a weight of 0 to 15.000 kg, at most three decimals, '.' or ','"},
        {"load 66.2 lb", "load must be 0 to 66.138 lb; got \"66.2 lb\""},
        {"load -1 lb", "load must be 0 to 66.138 lb, a number then its unit, such as \"5.025 lb\"; got \"-1 lb\""},
        {"load 5 st", "load must be 0 to 30.000 kg, at most three decimals, '.' or ',', or a value and its unit: kg, "
                      "g, lb, oz or gn; got \"5 st\""},
        {"load 5 lb 2", "load must be 0 to 30.000 kg, at most three decimals, '.' or ',', or a value and its unit: "
                        "kg, g, lb, oz or gn; got more than one value"},
        {"load 5 10", "load must be 0 to 30.000 kg, at most three decimals, '.' or ','; got more than one value"},
        {"tare 529.2 oz", "tare must be true, false or a weight of 0 to 529.109 oz"},
        {"tare 1 lb now", "tare takes nothing, clear or a weight"},
        {"key", "key takes tare, zero, print or home, and held for a press of about 2 s"},
        {"key shift", "key takes tare, zero, print or home, and held for a press of about 2 s"},
        {"key tare twice", "key takes tare, zero, print or home, and held for a press of about 2 s"},
        {"zero now", "zero takes no value"},
        {"motion sometimes", "motion must be auto, on or off"},
        {"motion", "motion takes one value"},
        {"unit st", "unit must be kg, g, lb, oz or gn"},
        {"count", "count takes a piece weight (count 0.81 g), sample N (the net is N pieces) or off"},
        {"count 1 g more", "count takes a piece weight (count 0.81 g), sample N (the net is N pieces) or off"},
        {"count sample", "count sample takes the number of pieces on the scale"},
        {"count sample 0", "a sample is 1 to 1000000 pieces"},
        {"count sample ten", "a sample is 1 to 1000000 pieces"},
        {"count 0 g", "a piece weight must be above 0, within 0 to 15000 g"},
        {"count 15.001", "a piece weight must be above 0, within 0 to 15.000 kg, at most three decimals, '.' or ','"},
        {"count 2 st", "a piece weight must be above 0, within 0 to 15.000 kg, at most three decimals, '.' or ',', or a "
                       "value and its unit: kg, g, lb, oz or gn"},
        {"protocol mettler", "protocol must be one of " + ProtocolNameList()},
        {"protocol", "protocol takes one value"},
        {"line 9601", "speed 9601 is not one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400"},
        {"line 9600,9N1", "data bits must be 5 to 8 in \"9600,9N1\""},
        {"load 20", ""},  // within this protocol's range: a step of the sequence
        {"zero", "can't zero 20.000 kg: a zero works within 1.9 % of capacity around the power-up zero"},
        {"tare", "can't tare a gross of 20.000 kg: a tare is 0 to 15.000 kg"},
        {"protocol dollar", "the load 20.000 kg is beyond dollar's 0 to 15.000 kg, at most three decimals, '.' or ','; "
                            "set a lighter load first"},
    };
    for (const auto& c : cases) {
        // Taken anew for each row, unlike a single snapshot before the loop, because "load 20"
        // rightly changes the state midway.
        const nlohmann::json before = session.State();
        const std::string answer = session.Execute(c.line);
        if (c.error.empty()) {
            EXPECT_EQ(answer.rfind("ok ", 0), 0u) << c.line << ": " << answer;
            continue;
        }
        EXPECT_EQ(answer, "error: " + c.error) << c.line;
        EXPECT_EQ(session.State(), before) << c.line;
    }
}

// The order of the fields in force can be read from the rows. A tare of true takes the load given
// in the same change: 2.5 gives a tare of 2.500. The fourth row zeroes at 0.1 kg, so the fifth,
// with 12 kg on the scale, tares the gross of 12.000 - 0.100 = 11.900. The refused rows that
// follow must leave just these values.
TEST_F(ProtocolSessionFixture, ScaleFieldsChangeWholeOrNone) {
    using nlohmann::json;
    const struct {
        json fields;
        bool ok;
        // In kg with three decimals whatever the unit: it still reads 12.000 when the scale is set
        // to lb.
        const char* load;
        // JSON and not text, since no tare is null.
        json tare;
        const char* unit;
    } cases[] = {
        {json{{"load", "2.5"}, {"tare", true}}, true, "2.500", "2.500", "kg"},
        {json{{"kg", 3}, {"tare", 0.5}, {"unit", "g"}}, true, "3.000", "0.500", "g"},
        {json{{"tare", false}, {"motion", "on"}}, true, "3.000", nullptr, "g"},
        {json{{"load", "0.1"}, {"zero", true}, {"unit", "lb"}}, true, "0.100", nullptr, "lb"},
        {json{{"load", 12}, {"tare", true}}, true, "12.000", "11.900", "lb"},
        // Each wrong row would change the load too if applied halfway.
        {json{{"load", 1}, {"tare", "x"}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 1}, {"zero", false}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 1}, {"unit", "st"}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 1}, {"motion", true}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 1}, {"protocol", 7}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 1}, {"line", "fast"}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 1}, {"grams", 1}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 31}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 1}, {"protocol", "dollar"}, {"tare", 20}}, false, "12.000", "11.900", "lb"},
        {json{{"protocol", "dollar"}, {"load", 15.001}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 1}, {"piece_weight", "0 lb"}}, false, "12.000", "11.900", "lb"},
        {json{{"load", 1}, {"piece_weight", true}}, false, "12.000", "11.900", "lb"},
    };
    for (const auto& c : cases) {
        const Control::Result result = session.Change(c.fields);
        // The error is printed with a failure, so a row refused against expectation tells its
        // reason.
        EXPECT_EQ(result.ok, c.ok) << c.fields.dump() << ": " << result.error;
        const json state = session.State();
        EXPECT_EQ(state["load"], c.load) << c.fields.dump();
        EXPECT_EQ(state["tare"], c.tare) << c.fields.dump();
        EXPECT_EQ(state["unit"], c.unit) << c.fields.dump();
        // Two rows ask for dollar together with something wrong; the protocol must not switch when
        // the rest of the change is refused.
        EXPECT_EQ(state["protocol"], "sics") << c.fields.dump();
    }
}

// A piece weight makes the scale a counter, shown in status and state in
// every unit; off (null or false) weighs again.
TEST_F(ProtocolSessionFixture, CountingShowsThePiecesUntilItIsTurnedOff) {
    // The fixture's 1 kg divided by 0.5 g is 2000 pieces. The piece weight is finer than the
    // scale's own division, so it is given in full instead of being rounded to three decimals.
    const std::string line = session.Execute("count 0.5 g");
    for (const char* field : {" pieces=2000 ", " piece_weight=0.0005 ", " piece_weight_shown=0.0005 "})
        EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
    // Unit and piece weight change together. A grain is 64.79891 mg, so three are 194.39673 mg,
    // and 15432.36 / 3 = 5144.12 is counted as 5144 pieces.
    ASSERT_TRUE(session.Change({{"unit", "gn"}, {"piece_weight", "3 gn"}}).ok);
    nlohmann::json state = session.State();
    EXPECT_EQ(state["pieces"], 5144);  // 1 kg is 15432.36 gn
    EXPECT_EQ(state["piece_weight"], "0.000194397");  // 194.39673 mg
    EXPECT_EQ(state["piece_weight_shown"], "3");
    // Counting is turned on again before each way of turning it off; otherwise the second would
    // pass just because the first had already done it.
    for (const nlohmann::json& off : {nlohmann::json(nullptr), nlohmann::json(false)}) {
        ASSERT_TRUE(session.Change({{"piece_weight", "1 g"}}).ok);
        ASSERT_TRUE(session.Change({{"piece_weight", off}}).ok) << off.dump();
        state = session.State();
        EXPECT_EQ(state["pieces"], nullptr);
        EXPECT_EQ(state["piece_weight"], nullptr);
    }
    // The status line writes "none" where the state has null.
    EXPECT_NE(session.Execute("count off").find(" pieces=none piece_weight=none "), std::string::npos);
    // A sample: the net as it stands is so many pieces, as a counting scale's sample key takes it.
    EXPECT_NE(session.Execute("count sample 3").find(" pieces=3 piece_weight=0.333333333 "), std::string::npos);
    // The piece weight taken from the sample, 1 kg / 3 kept to the nanogram, stays in force when
    // the load changes: 2.5 / 0.333333333 comes to just over 7.5.
    ASSERT_TRUE(session.Change({{"load", "2.5"}}).ok);
    EXPECT_EQ(session.State()["pieces"], 8);  // 7.5: half a piece up
    // The nested braces make an object, {"sample": 10}, the form in which a change asks for what
    // "count sample 10" does. The net of 2.5 kg over ten pieces is 0.25 kg each, given without
    // trailing zeros.
    ASSERT_TRUE(session.Change({{"piece_weight", {{"sample", 10}}}}).ok);
    EXPECT_EQ(session.State()["piece_weight"], "0.25");
    EXPECT_FALSE(session.Change({{"piece_weight", {{"sample", -1}}}}).ok);
    // Taring brings the net to zero with 2.5 kg still on the scale, which shows that a sample is
    // taken from the net and not from the load. A net of zero can't be divided into pieces.
    ASSERT_TRUE(session.Change({{"tare", true}}).ok);
    // Taken after the tare, so that the refusals below are compared with the state they actually
    // met.
    const nlohmann::json before = session.State();
    // The command and the change give the same message; the command line alone puts "error: "
    // before it.
    EXPECT_EQ(session.Execute("count sample 10"), "error: put the sample on the scale first: the net is 0.000 kg");
    EXPECT_EQ(session.Change({{"piece_weight", {{"sample", 10}}}}).error, "put the sample on the scale first: the net is 0.000 kg");
    EXPECT_EQ(session.State(), before);
}

}  // namespace
