// MT-SICS: the reference vectors, the waits for stability and the SIR stream.
#include "SicsProtocol.h"
#include "VectorTable.h"

namespace {

using namespace std::chrono_literals;
using M = MotionMode;

ScaleSettings Grams() {
    // Timed-out waits are real time through the link: keep them short.
    ScaleSettings s = SettingsIn(Unit::g, "200", {1, 2});
    // Vector 3 has to sit through this whole wait before it gets "S I"; the default scale would
    // hold it for 3 s.
    s.stabilityTimeout = 200ms;
    return s;
}

std::unique_ptr<Protocol> Make() {
    SicsSettings s;
    // Must match the number quoted in the replies to @ and I4 in both tables. Tests that build the
    // protocol without settings expect its default number instead.
    s.serialNumber = "B021002593";
    return std::make_unique<SicsProtocol>(s);
}

const std::vector<Vector>& Table() {
    // Values are right-aligned in ten characters after a separating space, sign included, so
    // 100.00 has four spaces of padding and -100.00 three. The second letter tells stable S from
    // dynamic D, and overload or underload puts a sign in place of the value. The true in vector 3
    // marks the one reply here that comes only after the stability time-out.
    static const std::vector<Vector> table = {
        {"1 stable 100.00 g", Grams(), {"100"}, {{"S\r\n", "S S     100.00 g\r\n"}}},
        {"2 moving 129.07 g", Grams(), {"129.07", M::On}, {{"SI\r\n", "S D     129.07 g\r\n"}}},
        {"3 moving beyond the time-out", Grams(), {"50", M::On}, {{"S\r\n", "S I\r\n", true}}},
        {"4 overload", Grams(), {"250"}, {{"SI\r\n", "S +\r\n"}}},
        {"5 underload", Grams(), {"0", M::Off, "1"}, {{"S\r\n", "S -\r\n"}}},
        {"6 empty, kg by 1 g", SettingsIn(Unit::kg, "15", {1, 3}), {}, {{"S\r\n", "S S      0.000 kg\r\n"}}},
        {"7 tare 100.00 g", Grams(), {"100"},
         {{"T\r\n", "T S     100.00 g\r\n"}, {"SI\r\n", "S S       0.00 g\r\n"}}},
        {"8 the tare after 7", Grams(), {"100"},
         {{"T\r\n", "T S     100.00 g\r\n"}, {"TA\r\n", "TA A     100.00 g\r\n"}}},
        {"9 after 7, load removed", Grams(), {"0", M::Off, nullptr, "100"}, {{"SI\r\n", "S S    -100.00 g\r\n"}}},
        {"10 tare cleared", Grams(), {"30", M::Off, nullptr, "20"}, {{"TAC\r\n", "TAC A\r\n"}, {"SI\r\n", "S S      30.00 g\r\n"}}},
        {"11 zero in range", Grams(), {"1.5"}, {{"Z\r\n", "Z A\r\n"}, {"SI\r\n", "S S       0.00 g\r\n"}}},
        {"12 zero while moving", Grams(), {"0.5", M::On}, {{"ZI\r\n", "ZI D\r\n"}}},
        {"13 cancel", Grams(), {}, {{"@\r\n", "I4 A \"B021002593\"\r\n"}}},
        {"14 unknown and lower case", Grams(), {}, {{"XYZ\r\n", "ES\r\n"}, {"s\r\n", "ES\r\n"}}},
    };
    return table;
}

// Replies in the states the vectors leave out: limits of zero and tare,
// presets, identification, commands that take no parameters.
const std::vector<Vector>& States() {
    // Zero takes 1.5 g but not 5 g or -4 g, and the sign in the reply tells on which side the load
    // lies. A preset is rounded to the division before use: 12.344 g becomes 12.34 g, so 50 g
    // shows 37.66 g net. Later presets replace the earlier one instead of adding to it. A refused
    // preset leaves the tare alone, which the closing TA with 0.00 g proves; L means the text
    // could not be used, while + and - mean the value is out of range.
    static const std::vector<Vector> table = {
        {"zero outside the range", Grams(), {"5"}, {{"Z\r\n", "Z +\r\n"}, {"ZI\r\n", "ZI +\r\n"}}},
        {"zero below the range", Grams(), {"-4"}, {{"Z\r\n", "Z -\r\n"}}},
        {"zero while stable", Grams(), {"0.5"}, {{"ZI\r\n", "ZI S\r\n"}}},
        {"tare of a negative gross", Grams(), {"0", M::Off, "1"}, {{"T\r\n", "T -\r\n"}, {"TI\r\n", "TI -\r\n"}}},
        {"tare above capacity", Grams(), {"200.05"}, {{"T\r\n", "T +\r\n"}}},
        {"tare at once, moving", Grams(), {"12.34", M::On}, {{"TI\r\n", "TI D      12.34 g\r\n"}, {"SI\r\n", "S D       0.00 g\r\n"}}},
        {"preset tare, rounded", Grams(), {"50"},
         {{"TA 12.344 g\r\n", "TA A      12.34 g\r\n"}, {"SI\r\n", "S S      37.66 g\r\n"},
          {"TA 0.01 kg\r\n", "TA A      10.00 g\r\n"}}},
        {"preset tare refused", Grams(), {"50"},
         {{"TA 1,5 g\r\n", "TA L\r\n"}, {"TA 5 t\r\n", "TA L\r\n"}, {"TA 5\r\n", "TA L\r\n"},
          {"TA 300 g\r\n", "TA +\r\n"}, {"TA -1 g\r\n", "TA -\r\n"}, {"TA\r\n", "TA A       0.00 g\r\n"}}},
        {"a zero clears the tare", Grams(), {"1", M::Off, nullptr, "1"}, {{"Z\r\n", "Z A\r\n"}, {"TA\r\n", "TA A       0.00 g\r\n"}}},
        {"identification", Grams(), {},
         {{"I1\r\n", "I1 A \"01\" \"2.00\" \"2.20\" \"\" \"\"\r\n"},
          {"I2\r\n", "I2 A \"SIMBALANZA 200.00 g\"\r\n"},
          {"I3\r\n", "I3 A \"1.0.0 1.0.0\"\r\n"},
          {"I4\r\n", "I4 A \"B021002593\"\r\n"}}},
        {"parameters where none belong", Grams(), {}, {{"S 1\r\n", "ES\r\n"}, {"@ x\r\n", "ES\r\n"}, {"SIRR\r\n", "ES\r\n"}}},
        {"net negative in range", Grams(), {"10", M::Off, nullptr, "30"}, {{"S\r\n", "S S     -20.00 g\r\n"}}},
        {"wide values take more room", SettingsIn(Unit::kg, "1000000", {1, 6}), {"12345.678901"},
         {{"SI\r\n", "S S 12345.678901 kg\r\n"}}},
    };
    return table;
}

TEST(Sics, VectorsThroughTheProtocol) { RunThroughProtocol(Table(), Make); }
TEST(Sics, StatesThroughTheProtocol) { RunThroughProtocol(States(), Make); }

class SicsLink : public ProtocolLink {};
TEST_F(SicsLink, VectorsThroughTheLink) { Run(Table(), Make); }

TEST(Sics, ListsEveryCommandItAnswersAndNoOther) {
    Scale scale;
    SicsProtocol sics;
    const auto now = Scale::Clock::now();
    const std::string list = sics.Reply("I0", scale, now);
    std::vector<std::string> lines;
    // Each pass takes the text up to the next CR LF and resumes two bytes after it. Text after the
    // last CR LF would not be collected.
    for (std::size_t at = 0, end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(list.substr(at, end - at));
    // Stops here on a wrong count, since front and back below are undefined on an empty vector.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines.front(), "I0 B 0 \"@\"");
    EXPECT_EQ(lines.back(), "I0 A 1 \"TI\"");
    for (const std::string& line : lines) {
        // Eight characters stand before the name, from I0 to the opening quote, and one quote
        // follows it. In I0 A 1 "TI" that is 11 characters, so 11 - 9 = 2 are taken.
        const std::string command = line.substr(8, line.size() - 9);
        // The commands run one after another on the same scale and may zero it, tare it or start a
        // stream. Hence only the syntax error is ruled out and no particular reply is expected.
        EXPECT_NE(sics.Reply(command, scale, now), "ES\r\n") << command;
    }
    for (const char* other : {"C", "SC", "ZC", "TC", "D", "DW", "I5", "SR", "K", "M90"})
        EXPECT_EQ(sics.Reply(other, scale, now), "ES\r\n") << other;
}

TEST(Sics, WaitingCommandsFinishOnceStableOrTimeOut) {
    // All times are handed in as arguments, so the waits of several seconds below take no real
    // time.
    const auto t0 = Scale::Clock::now();
    struct Caso {
        const char* request;
        const char* load;
        std::chrono::milliseconds settles;  // after the load was put on at t0
        const char* reply;
    };
    // The default scale: 15 kg by 1 g, settling in 1.5 s (2 s above 1 kg), waiting 3 s at most.
    const Caso casos[] = {
        {"S", "2.5", 2000ms, "S S      2.500 kg\r\n"},
        {"Z", "0.2", 1500ms, "Z A\r\n"},
        {"T", "1.75", 2000ms, "T S      1.750 kg\r\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.request);
        Scale scale;
        SicsProtocol sics;
        scale.SetLoad(*ParseMass(c.load, Unit::kg), t0);
        // The load is still settling 100 ms after it was put on, so the command is kept and the
        // empty reply means that an answer will follow from Due.
        EXPECT_EQ(sics.Reply(c.request, scale, t0 + 100ms), "");
        // The wake-up time is the end of settling, counted from the load and not from the request:
        // 2.5 kg is due at t0 + 2 s although the command came at 100 ms.
        EXPECT_EQ(sics.NextDue(scale, t0 + 100ms), t0 + c.settles);
        EXPECT_EQ(sics.Due(scale, t0 + c.settles - 1ms), "");
        EXPECT_EQ(sics.Due(scale, t0 + c.settles), c.reply);
        // Answered once.
        EXPECT_EQ(sics.Due(scale, t0 + 10s), "");
        EXPECT_FALSE(sics.NextDue(scale, t0 + 10s));
    }
    // Never settling: the time-out, counted from the request.
    Scale scale;
    SicsProtocol sics;
    scale.SetMotion(MotionMode::On);
    EXPECT_EQ(sics.Reply("T", scale, t0), "");
    EXPECT_EQ(sics.NextDue(scale, t0), t0 + 3s);
    EXPECT_EQ(sics.Due(scale, t0 + 3s - 1ms), "");
    EXPECT_EQ(sics.Due(scale, t0 + 3s), "T I\r\n");
    // A tare that timed out must leave the scale as it was, not take effect later.
    EXPECT_FALSE(scale.TareActive());
    // A new command drops the wait and is answered itself.
    EXPECT_EQ(sics.Reply("S", scale, t0), "");
    EXPECT_EQ(sics.Reply("@", scale, t0 + 1s), "I4 A \"0123456789\"\r\n");
    // Five seconds is past the 3 s limit of the dropped S, so a wait that was still pending would
    // have answered "S I" here.
    EXPECT_EQ(sics.Due(scale, t0 + 5s), "");
}

TEST(Sics, SirStreamsAboutTenValuesASecondUntilTheNextCommand) {
    const auto t0 = Scale::Clock::now();
    Scale scale;
    SicsProtocol sics;
    scale.SetLoad(*ParseMass("1.234", Unit::kg), t0 - 1h);
    // The first value is the reply to the command itself, and the stream's timer starts from this
    // moment.
    EXPECT_EQ(sics.Reply("SIR", scale, t0), "S S      1.234 kg\r\n");
    // Polled every 10 ms for a second: ten more values, each as the scale is then.
    int values = 0;
    // The poll at t0 finds nothing due, as the reply has just been given. Values then fall at 100,
    // 200 and so on up to 1000 ms, the last one included because the loop runs through t0 + 1 s.
    for (auto t = t0; t <= t0 + 1s; t += 10ms) {
        // The load changes before Due is called in the same pass, so the value at 500 ms already
        // shows 2.000 kg. It stays dynamic to the end of the loop because 2 kg needs 2 s to
        // settle.
        if (t == t0 + 500ms) scale.SetLoad(*ParseMass("2", Unit::kg), t);
        const std::string v = sics.Due(scale, t);
        if (v.empty()) continue;
        ++values;
        EXPECT_EQ(v, t < t0 + 500ms ? "S S      1.234 kg\r\n" : "S D      2.000 kg\r\n") << values;
    }
    EXPECT_EQ(values, 10);
    // A late timer gets one value, not the ones it missed.
    EXPECT_NE(sics.Due(scale, t0 + 5s), "");
    EXPECT_EQ(sics.Due(scale, t0 + 5s), "");
    // The period restarts from the late poll, not from the old schedule.
    EXPECT_EQ(sics.NextDue(scale, t0 + 5s), t0 + 5s + 100ms);
    // Any command stops it; a blank line is none.
    EXPECT_EQ(sics.Reply("", scale, t0 + 6s), "");
    EXPECT_TRUE(sics.NextDue(scale, t0 + 6s));
    // The 2 kg load went on at 500 ms and settled by 2.5 s, so the value is stable now.
    EXPECT_EQ(sics.Reply("SI", scale, t0 + 6s), "S S      2.000 kg\r\n");
    EXPECT_EQ(sics.Due(scale, t0 + 7s), "");
    EXPECT_FALSE(sics.NextDue(scale, t0 + 7s));
}

TEST_F(SicsLink, SirStreamsThroughTheLinkUntilCancelled) {
    protocol = std::make_unique<SicsProtocol>();
    Start(protocol->InputFraming(), protocol->DefaultLine());
    scale.SetLoad(*ParseMass("7.5", Unit::kg), Scale::Clock::now() - 1h);
    const std::string line = "S S      7.500 kg\r\n";
    // Four lines are the immediate reply and three streamed values, so this takes about 300 ms of
    // real time.
    EXPECT_EQ(Escaped(Exchange("SIR\r\n", line.size() * 4)), Escaped(line + line + line + line));
    // No bytes are asked for, so that the reply to the cancel, with any values sent ahead of it,
    // is left for the Receive below.
    EXPECT_EQ(Escaped(Exchange("@\r\n", 0)), "");
    // Whatever values were under way end with the cancel's reply, then silence.
    const std::string cancelled = "I4 A \"0123456789\"\r\n";
    const std::string rest = pty.Receive(std::chrono::milliseconds(300), std::chrono::seconds(1));
    // Must hold before the subtraction below, which would wrap around on unsigned sizes.
    ASSERT_GE(rest.size(), cancelled.size());
    EXPECT_EQ(rest.substr(rest.size() - cancelled.size()), cancelled);
    // Three stream periods pass while the link is served, enough for a stream that was not
    // cancelled to show itself.
    Serve(300ms);
    EXPECT_EQ(Escaped(pty.Receive(std::chrono::milliseconds(50), std::chrono::milliseconds(200))), "");
}

}  // namespace
