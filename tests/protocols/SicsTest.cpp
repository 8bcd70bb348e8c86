// MT-SICS: the reference vectors, the waits for stability and the SIR stream.
#include "SicsProtocol.h"
#include "VectorTable.h"

#include <algorithm>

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

// The identity of the manuals' examples.
SicsSettings Identity() {
    SicsSettings s;
    s.serialNumber = "B021002593";
    s.softwareId = "12121306C";
    s.name = "My Balance";
    s.model = "XPR603SDR";
    return s;
}

std::unique_ptr<Protocol> Make() { return std::make_unique<SicsProtocol>(Identity()); }

const std::vector<Vector>& Table() {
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
        {"level 1: 1 text shown, 2 weight again", Grams(), {}, {{"D \"HELLO\"\r\n", "D A\r\n"}, {"DW\r\n", "DW A\r\n"}}},
        {"level 1: 3, 4 key control", Grams(), {},
         {{"K 4\r\n", "K A\r\n"}, {"K 7\r\n", "K L\r\n"}, {"K\r\n", "K L\r\n"}}},
        {"8 cancel a stream", Grams(), {"100"},
         {{"SIR\r\n", "S S     100.00 g\r\n"}, {"C\r\n", "C B\r\nC A\r\n"}, {"", ""}}},
        {"13 moving, shown in lb", SettingsIn(Unit::lb, "30", {1, 2}), {"12.34", M::On},
         {{"SIU\r\n", "S D      12.34 lb\r\n"}}},
        {"14 stable, shown in lb", SettingsIn(Unit::lb, "30", {1, 2}), {"12.34"}, {{"SU\r\n", "S S      12.34 lb\r\n"}}},
        {"9, 10, 11, 12 identity", Grams(), {},
         {{"I10\r\n", "I10 A \"My Balance\"\r\n"}, {"I10 \"Scale01\"\r\n", "I10 A\r\n"},
          {"I10\r\n", "I10 A \"Scale01\"\r\n"}, {"I11\r\n", "I11 A \"XPR603SDR\"\r\n"},
          {"I5\r\n", "I5 A \"12121306C\"\r\n"}}},
        {"15 gross, net and a measured tare", SettingsIn(Unit::g, "3000", {1, 2}), {"1234.264", M::Off, nullptr, "2123.235"},
         {{"SIX1\r\n", "SIX1 A S 0 N N C 0 0 0 1 M    1234.27    -888.97    2123.24 g\r\n"}}},
    };
    return table;
}

// Replies in the states the vectors leave out: limits of zero and tare,
// presets, identification, commands that take no parameters.
const std::vector<Vector>& States() {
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
        {"SIR goes on through the commands that don't end it", Grams(), {"100"},
         {{"SIR\r\n", "S S     100.00 g\r\n"},
          {"T\r\n", "T S     100.00 g\r\nS S       0.00 g\r\n"},
          {"I2\r\n", "I2 A \"SIMBALANZA 200.00 g\"\r\nS S       0.00 g\r\n"},
          {"TA\r\n", "TA A     100.00 g\r\nS S       0.00 g\r\n"},
          {"XYZ\r\n", "ES\r\nS S       0.00 g\r\n"},
          {"SI\r\n", "S S       0.00 g\r\n"},
          {"", ""}}},
        {"a moving T while SIR streams", Grams(), {"100", M::On},
         {{"SIR\r\n", "S D     100.00 g\r\n"}, {"T\r\n", "S D     100.00 g\r\n"}}},
        {"quoted texts", Grams(), {},
         {{"D \"place 4\\\"filter!\"\r\n", "D A\r\n"}, {"D \" \"\r\n", "D A\r\n"}, {"D\r\n", "D L\r\n"},
          {"D HELLO\r\n", "D L\r\n"}, {"D \"a\"b\"\r\n", "D L\r\n"}, {"D \"open\\\"\r\n", "D L\r\n"},
          {"I10 \"123456789012345678901\"\r\n", "I10 L\r\n"}, {"I10 Scale01\r\n", "I10 L\r\n"},
          {"I10 \"12345678901234567890\"\r\n", "I10 A\r\n"}, {"@\r\n", "I4 A \"B021002593\"\r\n"},
          {"I10\r\n", "I10 A \"12345678901234567890\"\r\n"}, {"I5 x\r\n", "ES\r\n"}, {"C 1\r\n", "ES\r\n"}}},
        {"SIX1 at zero, then the same value again", Grams(), {},
         {{"SIX1\r\n", "SIX1 A S 0 Z N C 0 0 0 1 N       0.00       0.00       0.00 g\r\n"},
          {"SIX1\r\n", "SIX1 A S 0 Z R C 0 0 0 1 N       0.00       0.00       0.00 g\r\n"}}},
        {"SIX1 with a preset tare", Grams(), {"50"},
         {{"TA 20 g\r\n", "TA A      20.00 g\r\n"},
          {"SIX1\r\n", "SIX1 A S 0 N N C 0 0 0 1 P      50.00      30.00      20.00 g\r\n"}}},
        {"SIX1 moving", Grams(), {"12.34", M::On},
         {{"SIX1\r\n", "SIX1 A D 0 N N C 0 0 0 1 N      12.34      12.34       0.00 g\r\n"}}},
        {"SIX1 overloaded", Grams(), {"250"},
         {{"SIX1\r\n", "SIX1 A + 0 N N C 0 0 0 1 N     250.00     250.00       0.00 g\r\n"}}},
        {"a balance in grains", SettingsIn(Unit::gn, "2000", {2, 2}), {"27.34"},
         {{"SI\r\n", "S S      27.34 GN\r\n"}, {"TA 5 GN\r\n", "TA A       5.00 GN\r\n"}}},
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
    for (std::size_t at = 0, end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(list.substr(at, end - at));
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines.front(), "I0 B 0 \"@\"");
    EXPECT_EQ(lines.back(), "I0 A 2 \"SU\"");
    // Levels 0 and 1 whole, as I1 says.
    for (const char* level : {"0 \"@\"", "0 \"C\"", "0 \"I5\"", "1 \"D\"", "1 \"DW\"", "1 \"K\"", "1 \"SR\""})
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("I0 B ") + level), lines.end()) << level;
    EXPECT_EQ(sics.Reply("I1", scale, now), "I1 A \"01\" \"2.00\" \"2.20\" \"\" \"\"\r\n");
    for (const std::string& line : lines) {
        const std::string command = line.substr(8, line.size() - 9);
        EXPECT_NE(sics.Reply(command, scale, now), "ES\r\n") << command;
    }
    for (const char* other : {"SC", "ZC", "TC", "SIRU", "SNRU", "SRU", "SIX", "M90"})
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

TEST(Sics, OnlyTheManualsListEndsAStreamOrARepetition) {
    const auto t0 = Scale::Clock::now();
    const char* ending[] = {"@", "S", "SI", "SIR", "SIU", "SNR", "SR", "C"};
    for (const char* starter : {"SIR", "SR", "SNR"}) {
        for (const char* command : ending) {
            SCOPED_TRACE(std::string(starter) + " then " + command);
            Scale scale;
            scale.SetLoad(*ParseMass("1", Unit::kg), t0 - 1h);
            SicsProtocol sics;
            EXPECT_EQ(sics.Reply(starter, scale, t0), "S S      1.000 kg\r\n");
            sics.Reply(command, scale, t0 + 1s);
            // SIR, SR and SNR start again themselves; the rest leave nothing repeating.
            const std::string c = command;
            const bool restarts = c == "SIR" || c == "SR" || c == "SNR";
            scale.SetLoad(*ParseMass("5", Unit::kg), t0 + 2s);
            EXPECT_EQ(sics.NextDue(scale, t0 + 2s).has_value(), restarts);
            const std::string later = sics.Due(scale, t0 + 10s);
            EXPECT_EQ(later.empty(), !restarts) << later;
        }
    }
}

TEST(Sics, SrSendsTheStableWeightThenEachChangeBeyondThePreset) {
    const auto t0 = Scale::Clock::now();
    ScaleSettings settings = SettingsIn(Unit::g, "1000", {1, 2});
    settings.settleTime = 500ms;
    settings.settleTimeLarge = 500ms;
    Scale scale(settings);
    scale.SetLoad(*ParseMass("100", Unit::g), t0 - 1h);
    SicsProtocol sics;
    EXPECT_EQ(sics.Reply("SR 10.00 g", scale, t0), "S S     100.00 g\r\n");
    // A change below the preset is nothing new.
    scale.SetLoad(*ParseMass("109.99", Unit::g), t0 + 1s);
    EXPECT_FALSE(sics.NextDue(scale, t0 + 1s));
    EXPECT_EQ(sics.Due(scale, t0 + 1s), "");
    // 100 g more: the moving value at once, the stable one when settled.
    scale.SetLoad(*ParseMass("200", Unit::g), t0 + 2s);
    EXPECT_EQ(sics.NextDue(scale, t0 + 2s), t0 + 2s);
    EXPECT_EQ(sics.Due(scale, t0 + 2s), "S D     200.00 g\r\n");
    EXPECT_EQ(sics.NextDue(scale, t0 + 2s), t0 + 2500ms);
    EXPECT_EQ(sics.Due(scale, t0 + 2400ms), "");
    EXPECT_EQ(sics.Due(scale, t0 + 2500ms), "S S     200.00 g\r\n");
    EXPECT_EQ(sics.Due(scale, t0 + 5s), "");
    // Never settling: "S I", a moving value again, and the wait over again.
    scale.SetMotion(MotionMode::On);
    scale.SetLoad(*ParseMass("150", Unit::g), t0 + 6s);
    EXPECT_EQ(sics.Due(scale, t0 + 6s), "S D     150.00 g\r\n");
    EXPECT_EQ(sics.Due(scale, t0 + 9s), "S I\r\nS D     150.00 g\r\n");
    EXPECT_EQ(sics.NextDue(scale, t0 + 9s), t0 + 12s);
    // Other commands are answered in between; the repetition goes on.
    EXPECT_EQ(sics.Reply("TAC", scale, t0 + 10s), "TAC A\r\n");
    scale.SetMotion(MotionMode::Off);
    EXPECT_EQ(sics.Due(scale, t0 + 10s), "S S     150.00 g\r\n");

    // Without a preset: 12.5 % of the last stable value, 30 d at least.
    struct Caso {
        const char* from;
        const char* to;
        bool news;
    };
    const Caso casos[] = {
        {"0", "0.29", false}, {"0", "0.30", true}, {"100", "112.49", false}, {"100", "87.50", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        Scale s(settings);
        s.SetLoad(*ParseMass(c.from, Unit::g), t0 - 1h);
        SicsProtocol repeat;
        EXPECT_NE(repeat.Reply("SR", s, t0), "");
        s.SetLoad(*ParseMass(c.to, Unit::g), t0 + 1s);
        EXPECT_EQ(repeat.Due(s, t0 + 1s).empty(), !c.news);
    }
    // A preset from 1 d up to capacity, in any unit the scale knows.
    for (const char* bad : {"SR 0.001 g", "SR 10", "SR 1001 g", "SR x g", "SR 1 st"})
        EXPECT_EQ(SicsProtocol().Reply(bad, scale, t0), "S L\r\n") << bad;
    EXPECT_EQ(SicsProtocol().Reply("SR 0.01 kg", scale, t0 + 20s), "S S     150.00 g\r\n");
}

TEST(Sics, SnrSendsOnlyStableValuesAfterEachDeflection) {
    const auto t0 = Scale::Clock::now();
    ScaleSettings settings = SettingsIn(Unit::g, "1000", {1, 2});
    settings.settleTime = 500ms;
    settings.settleTimeLarge = 500ms;
    Scale scale(settings);
    scale.SetLoad(*ParseMass("12.34", Unit::g), t0 - 1h);
    SicsProtocol sics;
    EXPECT_EQ(sics.Reply("SNR 50 g", scale, t0), "S S      12.34 g\r\n");
    scale.SetLoad(*ParseMass("62.33", Unit::g), t0 + 1s);
    EXPECT_EQ(sics.Due(scale, t0 + 1s), "") << "below the preset";
    scale.SetLoad(*ParseMass("67.89", Unit::g), t0 + 2s);
    EXPECT_EQ(sics.Due(scale, t0 + 2s), "") << "no moving value";
    EXPECT_EQ(sics.Due(scale, t0 + 2500ms), "S S      67.89 g\r\n");
    EXPECT_EQ(sics.Due(scale, t0 + 5s), "");
    // Without a preset, by readability: 1 g on a balance reading 0.01 g.
    const struct {
        const char* to;
        bool news;
    } casos[] = {{"13.33", false}, {"13.34", true}, {"11.34", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.to);
        Scale s(settings);
        s.SetLoad(*ParseMass("12.34", Unit::g), t0 - 1h);
        SicsProtocol repeat;
        EXPECT_EQ(repeat.Reply("SNR", s, t0), "S S      12.34 g\r\n");
        s.SetLoad(*ParseMass(c.to, Unit::g), t0 + 1s);
        EXPECT_EQ(repeat.Due(s, t0 + 2s).empty(), !c.news);
    }
    EXPECT_EQ(SicsProtocol().Reply("SNR 0.001 g", scale, t0), "S L\r\n");
}

TEST(Sics, TheDisplayShowsTheTextUntilDwOrACancel) {
    Scale scale;
    SicsSettings settings;
    settings.displayWidth = 8;
    SicsProtocol sics(settings);
    const auto now = Scale::Clock::now();
    EXPECT_FALSE(scale.DisplayText());
    EXPECT_EQ(sics.Reply("D \"place 4\\\"filter!\"", scale, now), "D A\r\n");
    // What doesn't fit disappears on the right.
    EXPECT_EQ(scale.DisplayText(), "place 4\"");
    EXPECT_EQ(sics.Reply("D HELLO", scale, now), "D L\r\n");
    EXPECT_EQ(scale.DisplayText(), "place 4\"");
    EXPECT_EQ(sics.Reply("DW", scale, now), "DW A\r\n");
    EXPECT_FALSE(scale.DisplayText());
    sics.Reply("D \" \"", scale, now);
    EXPECT_EQ(scale.DisplayText(), " ");
    sics.Reply("C", scale, now);
    EXPECT_EQ(scale.DisplayText(), " ");
    sics.Reply("@", scale, now);
    EXPECT_FALSE(scale.DisplayText());
}

TEST(Sics, KeyPressesActAndAreReportedAsTheKModeSays) {
    const auto t0 = Scale::Clock::now();
    struct Caso {
        const char* mode;
        Key key;
        bool held;
        bool moving;
        const char* lines;
        KeyResult result;
        bool tared;
    };
    const Caso casos[] = {
        {"K 1", Key::Tare, false, false, "", KeyResult::Done, true},
        {"K 1", Key::Tare, false, true, "", KeyResult::Refused, false},
        {"K 2", Key::Tare, false, false, "", KeyResult::Off, false},
        {"K 3", Key::Zero, false, false, "K C 5\r\n", KeyResult::Reported, false},
        {"K 3", Key::Tare, true, false, "K R 10\r\nK C 10\r\n", KeyResult::Reported, false},
        {"K 3", Key::Print, false, false, "K C 7\r\n", KeyResult::Reported, false},
        {"K 4", Key::Tare, false, false, "K B 1\r\nK A 1\r\n", KeyResult::Done, true},
        {"K 4", Key::Tare, false, true, "K B 1\r\nK I 1\r\n", KeyResult::Refused, false},
        {"K 4", Key::Home, false, false, "", KeyResult::NoFunction, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.mode) + " key " + std::string(KeyName(c.key)));
        Scale scale;
        scale.SetLoad(*ParseMass("1", Unit::kg), t0 - 1h);
        scale.SetMotion(c.moving ? MotionMode::On : MotionMode::Off);
        SicsProtocol sics;
        EXPECT_EQ(sics.Reply(c.mode, scale, t0), "K A\r\n");
        const Protocol::KeyPress press = sics.KeyPressed(c.key, c.held, scale, t0);
        EXPECT_EQ(press.unasked, c.lines);
        EXPECT_EQ(press.result, c.result);
        EXPECT_EQ(scale.TareActive(), c.tared);
    }
    // The zero key under K 4, and @ back to K 1.
    Scale scale;
    scale.SetLoad(*ParseMass("0.01", Unit::kg), t0 - 1h);
    SicsProtocol sics;
    sics.Reply("K 4", scale, t0);
    EXPECT_EQ(sics.KeyPressed(Key::Zero, false, scale, t0).unasked, "K B 2\r\nK A 2\r\n");
    EXPECT_EQ(scale.Keys(), KeyMode::RunAndReport);
    sics.Reply("@", scale, t0);
    EXPECT_EQ(scale.Keys(), KeyMode::Run);
}

}  // namespace
