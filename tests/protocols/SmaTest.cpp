// SMA SCP-0499: the reference vectors, the status letters in every state,
// the About lines, abort and the R repeat.
#include "SmaProtocol.h"
#include "VectorTable.h"

namespace {

using namespace std::chrono_literals;
using M = MotionMode;

// 30 lb by 0.005 lb.
ScaleSettings Pounds() { return SettingsIn(Unit::lb, "30", {5, 3}); }

// Neither table in this suite names a factory of its own, so its rows run on a default-constructed
// SmaProtocol from here.
std::unique_ptr<Protocol> Make() { return std::make_unique<SmaProtocol>(); }

// The steps of a row share one scale, so order matters: M in row 6 reads back the tare that T
// stored. After the LF a weight reply has the status letter, the digit 1, G or N (g or n in high
// resolution), M or a space, one more space, ten columns of weight and three of unit. In row 1,
// 5.025 takes five of the ten columns, which leaves seven spaces after the G.
const std::vector<Vector>& Table() {
    static const std::vector<Vector> table = {
        {"1 stable 5.025 gross", Pounds(), {"5.025"}, {{"\nW\r", "\n 1G       5.025lb \r"}}},
        {"2 moving 5.130", Pounds(), {"5.130", M::On}, {{"\nW\r", "\n 1GM      5.130lb \r"}}},
        {"3 empty, zero allowed", Pounds(), {"0.2"}, {{"\nZ\r", "\nZ1G       0.000lb \r"}}},
        {"4 zero while moving", Pounds(), {"0.2", M::On}, {{"\nZ\r", "\nE1GM ----------lb \r"}}},
        {"5 tare 1.500", Pounds(), {"1.5"}, {{"\nT\r", "\n 1N       0.000lb \r"}}},
        {"6 stored tare after 5", Pounds(), {"1.5"},
         {{"\nT\r", "\n 1N       0.000lb \r"}, {"\nM\r", "\n 1T       1.500lb \r"}}},
        {"7 clear after 5", Pounds(), {"1.5"},
         {{"\nT\r", "\n 1N       0.000lb \r"}, {"\nC\r", "\n 1G       1.500lb \r"}}},
        {"8 tare while moving, once", Pounds(), {"2", M::On},
         {{"\nT\r", "\nT1GM ----------lb \r"}, {"\nW\r", "\n 1GM      2.000lb \r"}}},
        {"9 over capacity", Pounds(), {"31.25"}, {{"\nW\r", "\nO1G      31.250lb \r"}}},
        {"10 high resolution", Pounds(), {"5.025"}, {{"\nH\r", "\n 1g      5.0250lb \r"}}},
        {"11 gross -0.250", Pounds(), {"0", M::Off, "0.25"}, {{"\nW\r", "\nU1G      -0.250lb \r"}}},
        {"12 unknown", Pounds(), {}, {{"\nQQ\r", "\n?\r"}}},
        {"13 diagnostics", Pounds(), {}, {{"\nD\r", "\n    \r"}}},
        {"14 about", Pounds(), {}, {{"\nA\r", "\nSMA:2/1.0\r"}}},
    };
    return table;
}

// A refused zero and a refused tare behave differently. The E of a zero outside the range is still
// there on the next W, until a C or T ends it, while the T status appears in one reply and the
// following W is normal again. A negative net weight alone gives no U: with 1 on the scale and a
// tare of 1.5 the net is -0.500 and the status stays blank, because the gross is positive.
const std::vector<Vector>& States() {
    // Converted weights are rounded to the new unit's division: 1 lb is 0.4536 kg, nearest to 91
    // steps of 0.005, hence 0.455. A unit name must fill three columns in its exact case, so "kg"
    // without its trailing space and "KG " both get "?". In the preset tare row, 5 less 1.255
    // leaves 3.745 net.
    static const std::vector<Vector> table = {
        {"at centre of zero", Pounds(), {"0.001"}, {{"\nW\r", "\nZ1G       0.000lb \r"}}},
        {"net negative, gross positive", Pounds(), {"1", M::Off, nullptr, "1.5"}, {{"\nW\r", "\n 1N      -0.500lb \r"}}},
        {"net high resolution", Pounds(), {"2", M::Off, nullptr, "1.5"}, {{"\nH\r", "\n 1n      0.5000lb \r"}}},
        {"zero refused outside the range, error while it lasts", Pounds(), {"2"},
         {{"\nZ\r", "\nE1G  ----------lb \r"}, {"\nW\r", "\nE1G  ----------lb \r"},
          {"\nT\r", "\n 1N       0.000lb \r"}}},
        {"a clear ends a zero error", Pounds(), {"2"},
         {{"\nZ\r", "\nE1G  ----------lb \r"}, {"\nC\r", "\n 1G       2.000lb \r"}, {"\nW\r", "\n 1G       2.000lb \r"}}},
        {"zero refused in motion, gone once stable", Pounds(), {"0.2", M::On},
         {{"\nZ\r", "\nE1GM ----------lb \r"}}},
        {"tare over capacity", Pounds(), {"31"}, {{"\nT\r", "\nT1G  ----------lb \r"}, {"\nW\r", "\nO1G      31.000lb \r"}}},
        {"tare of a negative gross", Pounds(), {"0", M::Off, "0.25"}, {{"\nT\r", "\nT1G  ----------lb \r"}}},
        {"preset tare", Pounds(), {"5"},
         {{"\nT     1.255\r", "\n 1N       3.745lb \r"}, {"\nM\r", "\n 1T       1.255lb \r"}}},
        {"preset tare refused", Pounds(), {"5"},
         {{"\nT    40.000\r", "\nT1G  ----------lb \r"}, {"\nT       abc\r", "\nT1G  ----------lb \r"}}},
        {"initial zero not captured", Pounds(), {"0.3", M::Off, nullptr, nullptr, true},
         {{"\nW\r", "\nI1G  ----------lb \r"}, {"\nZ\r", "\nZ1G       0.000lb \r"}}},
        {"about lines, then none", Pounds(), {},
         {{"\nB\r", "\nMFG:SIMBALANZA\r"}, {"\nB\r", "\nMOD:SIMBALANZA\r"}, {"\nB\r", "\nREV:1.0.0\r"},
          {"\nB\r", "\nEND:\r"}, {"\nB\r", "\n?\r"}, {"\nA\r", "\nSMA:2/1.0\r"}, {"\nB\r", "\nMFG:SIMBALANZA\r"}}},
        // 0.005 lb becomes 0.1 oz, then 0.005 kg.
        {"unit key", Pounds(), {"1"}, {{"\nU\r", "\n 1G        16.0oz \r"}, {"\nU\r", "\n 1G       0.455kg \r"}}},
        {"a unit by name", Pounds(), {"1"},
         {{"\nUkg \r", "\n 1G       0.455kg \r"}, {"\nUg  \r", "\n 1G         455g  \r"},
          {"\nUton\r", "\n?\r"}, {"\nUKG \r", "\n?\r"}, {"\nUkg\r", "\n?\r"}, {"\nUlb \r", "\n 1G       1.000lb \r"},
          {"\nU\r", "\n 1G        16.0oz \r"}}},
        {"lenient framing", Pounds(), {"1"},
         {{"W\r\n", "\n 1G       1.000lb \r"}, {"\nW\r\nW\r", "\n 1G       1.000lb \r\n 1G       1.000lb \r"}}},
        {"abort drops a half-sent command", Pounds(), {"1"},
         {{"\x1B", ""}, {"\nW\x1B\r", ""}, {"\nW\r", "\n 1G       1.000lb \r"}}},
        {"too long, lower case, extension", Pounds(), {},
         {{"\nWWWWWWWWWWWWWWWWWWWWWWWWWWW\r", "\n?\r"}, {"\nw\r", "\n?\r"}, {"\nXA\r", "\n?\r"}}},
    };
    return table;
}

TEST(Sma, VectorsThroughTheProtocol) { RunThroughProtocol(Table(), Make); }
TEST(Sma, StatesThroughTheProtocol) { RunThroughProtocol(States(), Make); }

// GoogleTest wants one fixture class per suite, so the tests that need the link can't share the
// name Sma with the plain TESTs.
class SmaLink : public ProtocolLink {};
// The States() rows run through the protocol alone; only the reference vectors also cross the
// pseudo-terminal.
TEST_F(SmaLink, VectorsThroughTheLink) { Run(Table(), Make); }

TEST(Sma, DiagnosticsNameEachFault) {
    Scale scale;
    SmaProtocol sma;
    // Each letter has its own column and a clear flag leaves a space there. The first and fourth
    // flags give R and C, the two in the middle give E and M, so between them the two patterns
    // show every column both set and blank.
    scale.Errors() = {true, false, false, true};
    EXPECT_EQ(sma.Reply("\nD\r", scale, Scale::Clock::now()), "\nR C \r");
    scale.Errors() = {false, true, true, false};
    EXPECT_EQ(sma.Reply("\nD\r", scale, Scale::Clock::now()), "\n E M\r");
}

TEST(Sma, ZeroErrorLastsWhileTheScaleMoves) {
    // Time is an argument throughout, so the test steps through seconds without sleeping.
    const auto t0 = Scale::Clock::now();
    Scale scale;
    SmaProtocol sma;
    // Setting the load at t0 starts the motion: the scale still moves at t0 + 1s and is stable by
    // t0 + 2s.
    scale.SetLoad(*ParseMass("0.1", Unit::kg), t0);
    EXPECT_EQ(sma.Reply("\nZ\r", scale, t0), "\nE1GM ----------kg \r");
    EXPECT_EQ(sma.Reply("\nW\r", scale, t0 + 1s), "\nE1GM ----------kg \r");
    // The error goes by itself when the motion ends, with no C sent, unlike the zero refused for
    // its range in States().
    EXPECT_EQ(sma.Reply("\nW\r", scale, t0 + 2s), "\n 1G       0.100kg \r");
}

TEST(Sma, RRepeatsFiveTimesASecondUntilAnyOtherCommand) {
    const auto t0 = Scale::Clock::now();
    Scale scale;
    SmaProtocol sma;
    const std::string reading = "\nZ1G       0.000kg \r";
    // R is answered at once; the repeats counted below come on top of this reading.
    EXPECT_EQ(sma.Reply("\nR\r", scale, t0), reading);
    int repeats = 0;
    // Polling every 10 ms up to and including t0 + 1s finds repeats at 200, 400, 600, 800 and 1000
    // ms. Leaving out the last moment would count four.
    for (auto t = t0; t <= t0 + 1s; t += 10ms) repeats += sma.Due(scale, t).empty() ? 0 : 1;
    EXPECT_EQ(repeats, 5);
    EXPECT_EQ(sma.NextDue(scale, t0 + 1s), t0 + 1200ms);
    // A half-sent command stops nothing; its CR does, and ESC does.
    EXPECT_EQ(sma.Reply("\nW", scale, t0 + 1s), "");
    EXPECT_TRUE(sma.NextDue(scale, t0 + 1s));
    // The CR completes the W kept from the previous call, so this is the single answer to W and
    // not a repeat.
    EXPECT_EQ(sma.Reply("\r", scale, t0 + 1s), reading);
    EXPECT_FALSE(sma.NextDue(scale, t0 + 1s));
    // Four seconds on, a repeat still scheduled would long have been due.
    EXPECT_EQ(sma.Due(scale, t0 + 5s), "");
    sma.Reply("\nR\r", scale, t0 + 5s);
    // ESC acts without a CR. A live repeat would be due again from t0 + 5.2s, well before the
    // check at t0 + 6s.
    sma.Reply("\x1B", scale, t0 + 5s);
    EXPECT_EQ(sma.Due(scale, t0 + 6s), "");
}

TEST_F(SmaLink, EscapeAloneAbortsTheRepeatOverTheLink) {
    protocol = std::make_unique<SmaProtocol>();
    // The link cuts input the way the protocol asks, which is what must let a lone ESC through
    // with no CR behind it.
    Start(protocol->InputFraming(), protocol->DefaultLine());
    const std::string reading = "\nZ1G       0.000kg \r";
    // One reading is the answer to R and the other two are repeats, 60 bytes in all, which arrive
    // only because Exchange also writes what the protocol owes.
    EXPECT_EQ(Escaped(Exchange("\nR\r", reading.size() * 3)), Escaped(reading + reading + reading));
    EXPECT_EQ(Exchange("\x1B", 0), "");
    // Throws away a repeat that may have been on its way before the ESC was handled; left unread,
    // it would fail the last check.
    pty.Receive(std::chrono::milliseconds(250), std::chrono::milliseconds(300));
    // Half a second is long enough for two repeats at five a second, so silence afterwards shows
    // that the repeat has ended.
    Serve(500ms);
    EXPECT_EQ(Escaped(pty.Receive(std::chrono::milliseconds(50), std::chrono::milliseconds(100))), "");
}

}  // namespace
