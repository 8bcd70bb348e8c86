// The scale's state: exact weights, rounding to the division, units,
// thresholds, motion and the zero and tare operations.
#include "DivisionText.h"
#include "MassText.h"
#include "Scale.h"
#include "SettingsIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace {

using namespace std::chrono_literals;
using TimePoint = Scale::TimePoint;

// Checks a Scale from text to text: ParseMass turns a decimal into a whole number of nanograms,
// the scale holds it as its load, and a Reading rounds it to the current division for display.
// Zero and tare act on the load set last, so the order of SetLoad and these calls decides the
// result. Time is handed in rather than read from a clock, so the motion tests can ask about the
// exact instant at which settling ends, without waiting.
const TimePoint t0 = TimePoint{} + 1h;

// The result is used unchecked, so the text must be a weight ParseMass accepts; a refused one
// would dereference an empty optional.
Mass Kg(const char* text) { return *ParseMass(text, Unit::kg); }

TEST(Weight, TextComesBackAsTheSameTextInEveryUnit) {
    struct Caso {
        Unit unit;
        // A digit and its number of decimals: {5, 3} is steps of 0.005, {5, 0} steps of 5, and a
        // negative second number gives tens, so {2, -1} is 20.
        Division division;
        const char* text;
    };
    const Caso casos[] = {
        {Unit::kg, {1, 3}, "1.250"},    {Unit::kg, {1, 3}, "0.000"},   {Unit::kg, {1, 3}, "15.000"},
        {Unit::g, {1, 2}, "129.07"},    {Unit::g, {1, 2}, "-100.00"},  {Unit::g, {1, 0}, "12345"},
        {Unit::lb, {5, 3}, "5.025"},    {Unit::lb, {5, 3}, "-0.250"},  {Unit::lb, {1, 2}, "1.25"},
        {Unit::lb, {5, 1}, "25.5"},     {Unit::oz, {1, 1}, "0.1"},     {Unit::oz, {1, 3}, "12.347"},
        {Unit::kg, {1, 6}, "0.000001"}, {Unit::g, {2, 4}, "99.9998"},  {Unit::kg, {5, 0}, "999995"},
        {Unit::gn, {2, 2}, "27.34"},    {Unit::gn, {1, 1}, "-1882.7"}, {Unit::gn, {2, 1}, "15432.4"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.text);
        const auto mass = ParseMass(c.text, c.unit);
        ASSERT_TRUE(mass);
        // The wide capacity leaves the division as the thing under test; each text is already a
        // multiple of it, so rounding must change nothing.
        Scale scale(SettingsIn(c.unit, "1000000", c.division));
        EXPECT_EQ(scale.ReadingOf(*mass).Text(), c.text);
    }
    // Exact where the unit allows: a gram text to the nanogram, a pound text to 0.0001 lb.
    EXPECT_EQ(*ParseMass("0.000000001", Unit::g), 1);
    // A thousandth of a pound is 453,592,370 ng. LL keeps the product, about 2.28 million million,
    // out of a 32-bit int.
    EXPECT_EQ(*ParseMass("5.025", Unit::lb), 5025LL * 453'592'370);
    // An ounce is 28.349523125 g, a whole number of nanograms. A leading plus is accepted.
    EXPECT_EQ(*ParseMass("+2", Unit::oz), 2 * 28'349'523'125);
    // A grain is exactly 64.79891 mg, and 7000 of them a pound.
    EXPECT_EQ(*ParseMass("1", Unit::gn), 64'798'910);
    // 7000 times 64,798,910 ng is 453,592,370,000 ng, the pound to the last nanogram.
    EXPECT_EQ(*ParseMass("7000", Unit::gn), *ParseMass("1", Unit::lb));
}

TEST(Weight, TextThatIsNoPlainDecimalIsRefusedWithAReason) {
    const char* refused[] = {"", "-", "+", ".", "1.2.3", "abc", "1e3", "1,5", " 1", "1 ", "--1",
                             "1000000.1", "99999999999999999999999"};
    // The comma is refused here too, as are spaces at either end, exponents and numbers too long
    // to hold.
    for (const char* text : refused) {
        std::string error;
        EXPECT_FALSE(ParseMass(text, Unit::kg, &error)) << text;
        EXPECT_NE(error.find("weight"), std::string::npos) << text;
    }
    // The bound itself is allowed; 1000000.1 above is just over it.
    EXPECT_TRUE(ParseMass("1000000", Unit::kg));
    // The digit before the point may be left out, though a point alone is refused.
    EXPECT_TRUE(ParseMass(".5", Unit::kg));
    // Digits below the nanogram are dropped, not refused.
    EXPECT_EQ(*ParseMass("0.0000000000004", Unit::g), 0);
}

TEST(Weight, ReadingsRoundHalfAwayFromZeroToAMultipleOfTheDivision) {
    struct Caso {
        Division division;
        const char* in;
        const char* shown;
    };
    const Caso casos[] = {
        {{5, 3}, "5.0275", "5.030"}, {{5, 3}, "-5.0275", "-5.030"}, {{5, 3}, "5.0274", "5.025"},
        {{2, 3}, "1.001", "1.002"},  {{2, 3}, "1.0009", "1.000"},  {{1, 2}, "0.005", "0.01"},
        {{1, 2}, "-0.005", "-0.01"}, {{1, 2}, "-0.0049", "0.00"},  {{5, 0}, "12", "10"},
        {{5, 0}, "12.5", "15"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.in);
        Scale scale(SettingsIn(Unit::lb, "100", c.division));
        // The division is counted in whole steps: 5.0275 is 1005.5 steps of 0.005, rounded to
        // 1006, which reads 5.030. The sign doesn't alter the size, so -5.0275 gives -5.030. A
        // negative weight that rounds to nothing loses its sign: -0.0049 reads 0.00.
        EXPECT_EQ(scale.ReadingOf(*ParseMass(c.in, Unit::lb)).Text(), c.shown);
    }
}

TEST(Weight, AnotherUnitShowsTheSameMassAtTheNearestCoarserDivision) {
    struct Caso {
        Unit unit;
        Division division;
        const char* oneKilogram;
        const char* capacity;
    };
    const Caso casos[] = {
        {Unit::kg, {1, 3}, "1.000", "15.000"},
        {Unit::g, {1, 0}, "1000", "15000"},
        {Unit::lb, {5, 3}, "2.205", "33.070"},
        {Unit::oz, {5, 2}, "35.25", "529.10"},
        {Unit::gn, {2, -1}, "15440", "231480"},  // 1 g is 15.43 gn: steps of 20 gn
    };
    Scale scale;
    scale.SetLoad(Kg("1"), t0);
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(UnitName(c.unit)));
        scale.SetUnit(c.unit);
        // The division is converted and then raised to the next 1, 2 or 5 step. 1 g is 0.0022 lb,
        // so 0.005 lb; it is 0.035 oz, so 0.05 oz, and 35.274 oz then reads 35.25.
        EXPECT_EQ(scale.CurrentDivision(), c.division);
        EXPECT_EQ(scale.Shown().Text(), c.oneKilogram);
        EXPECT_EQ(scale.CapacityReading().Text(), c.capacity);
    }
    // Back in the configured unit, the configured division: no drift from switching.
    scale.SetUnit(Unit::kg);
    EXPECT_EQ(scale.CurrentDivision(), (Division{1, 3}));
    // The argument asks for one more decimal, which would reveal a drift that the ordinary three
    // decimals round away.
    EXPECT_EQ(scale.Shown(true).Text(), "1.0000");
}

TEST(Weight, ABalanceInGrainsShowsItsLoadAtTheGrainDivision) {
    // An FX-120i: 122 g by 0.001 g, which in grains is 0.02 GN (0.001 g is 0.0154 gn).
    Scale balance(SettingsIn(Unit::g, "122", {1, 3}));
    balance.SetUnit(Unit::gn);
    // 0.0154 gn lies between 0.01 and 0.02, and the coarser of the two is taken.
    EXPECT_EQ(balance.CurrentDivision(), (Division{2, 2}));
    EXPECT_EQ(balance.DivisionReading().Text(), "0.02");
    EXPECT_EQ(balance.CapacityReading().Text(), "1882.74");  // 1882.7477 gn
    const struct {
        const char* in;
        Unit unit;
        const char* shown;
    } cases[] = {
        {"27.34", Unit::gn, "27.34"},   {"27.35", Unit::gn, "27.36"},  // half a division: away from zero
        {"27.3499", Unit::gn, "27.34"}, {"-27.35", Unit::gn, "-27.36"},
        {"1.7716", Unit::g, "27.34"},   {"1", Unit::g, "15.44"},  // 15.4324 gn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // 27.35 gn is 1367.5 steps of 0.02, so it goes up to 1368 steps, 27.36; 27.3499 stays at
        // 1367, 27.34.
        EXPECT_EQ(balance.ReadingOf(*ParseMass(c.in, c.unit)).Text(), c.shown);
    }
    // And back in grams, the gram division and the same mass to the milligram.
    balance.SetLoad(*ParseMass("27.34", Unit::gn), t0);
    balance.SetUnit(Unit::g);
    // The load is held as a mass, not as the text shown: 27.34 gn is 1.7716 g, which rounds to
    // 1.772 at the gram division.
    EXPECT_EQ(balance.Shown().Text(), "1.772");
}

TEST(Weight, DivisionsCoarserThanTheUnitReadAsWholeUnitsWithTheirZeros) {
    struct Caso {
        Unit unit;
        const char* capacity;
        const char* division;
        const char* in;  // in `unit`
        const char* shown;
    };
    const Caso casos[] = {
        {Unit::kg, "60000", "20", "12345", "12340"},
        {Unit::kg, "60000", "20", "12351", "12360"},
        {Unit::kg, "60000", "50", "-125", "-150"},
        {Unit::lb, "100000", "100", "12349.9", "12300"},
        {Unit::kg, "1000000", "5000", "7499", "5000"},
        {Unit::kg, "1000000", "1000", "0.4", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.division) + " " + c.in);
        const auto division = ParseDivision(c.division);
        ASSERT_TRUE(division);
        Scale scale(SettingsIn(c.unit, c.capacity, *division));
        // 12345 is 617.25 steps of 20 and reads 617 steps, 12340. At -125 the half step of 50 goes
        // away from zero, to -150. The text is padded with zeros and has no decimal point.
        EXPECT_EQ(scale.ReadingOf(*ParseMass(c.in, c.unit)).Text(), c.shown);
    }
    // One digit, 1, 2 or 5, from 10^-6 to 10^3 of the unit.
    EXPECT_EQ(ParseDivision("20"), (Division{2, -1}));
    EXPECT_EQ(ParseDivision("5000"), (Division{5, -3}));
    EXPECT_EQ(ParseDivision("0.000002"), (Division{2, 6}));
    // The first two lie one power of ten outside the range at either end; 30 has a digit other
    // than 1, 2 or 5, 0 is no step at all, and 25 has two digits.
    for (const char* refused : {"10000", "0.0000001", "30", "0", "25"}) EXPECT_FALSE(ParseDivision(refused)) << refused;
    EXPECT_EQ(SettingsIn(Unit::kg, "60000", {2, -1}).Problem(), "");
    EXPECT_NE(SettingsIn(Unit::kg, "60000", {1, -4}).Problem(), "");
}

TEST(Weight, AnotherUnitNeverShowsFinerStepsThanTheDivision) {
    // 60 kg by 10 g shown in g is 10 g steps, not 5 g.
    Scale scale(SettingsIn(Unit::kg, "60", {1, 2}));
    scale.SetLoad(Kg("12.343"), t0);
    scale.SetUnit(Unit::g);
    // 10 g is exactly a 1-2-5 step, so it is kept as it is: 12343 g reads 12340.
    EXPECT_EQ(scale.CurrentDivision(), (Division{1, -1}));
    EXPECT_EQ(scale.Shown().Text(), "12340");
    EXPECT_EQ(scale.CapacityReading().Text(), "60000");
    // The 1-2-5 step above a coarse pound division: 20 lb is 9.07 kg, so 10 kg.
    Scale truck(SettingsIn(Unit::lb, "100000", {2, -1}));
    truck.SetUnit(Unit::kg);
    EXPECT_EQ(truck.CurrentDivision(), (Division{1, -1}));
    EXPECT_EQ(truck.DivisionMass(), Kg("10"));
    // Centre of zero and overload count in the coarse division too.
    Scale heavy(SettingsIn(Unit::kg, "60000", {2, -1}));
    heavy.SetLoad(Kg("5"), t0);
    // A quarter of the 20 kg division is 5 kg, and the limit itself still counts as centre.
    EXPECT_TRUE(heavy.CentreOfZero());
    heavy.SetLoad(Kg("60180"), t0);
    // Nine divisions of 20 kg above 60000 kg is 60180 kg, which is still allowed; one kilogram
    // more is overload.
    EXPECT_FALSE(heavy.Overload());
    heavy.SetLoad(Kg("60181"), t0);
    EXPECT_TRUE(heavy.Overload());
}

// Each threshold is tried on its own value and just beyond it, because the value itself belongs to
// the permitted side.
TEST(Limits, ThresholdsSitWhereTheSettingsPutThem) {
    struct Caso {
        const char* gross;
        bool overload, underload, centre;
        Scale::Limit zero;
    };
    using L = Scale::Limit;
    // 15 kg by 1 g: overload above 15.009, underload below -0.020, zero range ±0.285.
    const Caso casos[] = {
        {"0", false, false, true, L::Within},          {"0.00025", false, false, true, L::Within},
        {"0.00026", false, false, false, L::Within},   {"-0.00025", false, false, true, L::Within},
        {"0.285", false, false, false, L::Within},     {"0.285001", false, false, false, L::Above},
        {"-0.285001", false, true, false, L::Below},   {"15.009", false, false, false, L::Above},
        {"15.009001", true, false, false, L::Above},   {"-0.020", false, false, false, L::Within},
        {"-0.020001", false, true, false, L::Within},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.gross);
        // A new scale has its zero at 0, so the load given is also the gross.
        Scale scale;
        scale.SetLoad(Kg(c.gross), t0);
        EXPECT_EQ(scale.Overload(), c.overload);
        EXPECT_EQ(scale.Underload(), c.underload);
        EXPECT_EQ(scale.CentreOfZero(), c.centre);
        // The zero range is judged apart from the underload: at -0.020001 kg the scale is
        // underloaded, yet a zero there is still within 0.285 kg.
        EXPECT_EQ(scale.ZeroLimit(), c.zero);
    }
}

TEST(Limits, TheDocumentedDefaultsAreSettingsThatMoveTheThresholds) {
    const ScaleSettings d;
    EXPECT_EQ(d.unit, Unit::kg);
    EXPECT_EQ(d.capacity, Kg("15"));
    EXPECT_EQ(d.division, (Division{1, 3}));
    EXPECT_EQ(d.overloadDivisions, 9);
    EXPECT_EQ(d.underloadDivisions, 20);
    EXPECT_EQ(d.centreOfZeroHundredths, 25);
    EXPECT_EQ(d.zeroRangeTenthsOfPercent, 19);
    EXPECT_EQ(d.motionBandDivisions, 1);
    EXPECT_EQ(d.settleTime, 1500ms);
    EXPECT_EQ(d.settleTimeLarge, 2000ms);
    EXPECT_EQ(d.largeChangeDivisions, 1000);
    EXPECT_EQ(d.stabilityTimeout, 3000ms);

    ScaleSettings s;
    s.overloadDivisions = 0;
    s.underloadDivisions = 0;
    // In tenths of a percent this is 110 %, or 16.5 kg of 15, wide enough for the zero at 15.001
    // kg below.
    s.zeroRangeTenthsOfPercent = 1100;
    Scale scale(s);
    scale.SetLoad(Kg("15.001"), t0);
    EXPECT_TRUE(scale.Overload());
    EXPECT_TRUE(scale.Zero());
    scale.SetLoad(Kg("15.000"), t0);
    // After the zero at 15.001 kg the gross is -0.001 kg, and with no divisions of tolerance that
    // is already underload.
    EXPECT_TRUE(scale.Underload());
}

TEST(Limits, SettingsAScaleCantUseAreNamedAndLoadsStayInBounds) {
    struct Caso {
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(ScaleSettings&);
        // Only a word is compared, so the wording around it can change without breaking the test.
        const char* problem;  // a word of it
    };
    const Caso casos[] = {
        {[](ScaleSettings&) {}, ""},
        {[](ScaleSettings& s) { s.division = {3, 2}; }, "division"},
        {[](ScaleSettings& s) { s.division = {1, 7}; }, "division"},
        {[](ScaleSettings& s) { s.capacity = 0; }, "capacity"},
        {[](ScaleSettings& s) { s.capacity = Scale::HeaviestLoad + 1; }, "capacity"},
        {[](ScaleSettings& s) { s.underloadDivisions = -1; }, "negative"},
        {[](ScaleSettings& s) { s.zeroRangeTenthsOfPercent = 1001; }, "zero range"},
        {[](ScaleSettings& s) { s.stabilityTimeout = -1ms; }, "times"},
    };
    for (const Caso& c : casos) {
        ScaleSettings s;
        c.change(s);
        const std::string problem = s.Problem();
        if (*c.problem == 0) EXPECT_EQ(problem, "");
        else EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    // The extremes of a mass neither overflow nor wrap round.
    Scale scale;
    scale.SetLoad(std::numeric_limits<Mass>::max(), t0);
    // The load is held at the heaviest allowed instead of being refused, so overload still answers
    // rightly.
    EXPECT_EQ(scale.Load(), Scale::HeaviestLoad);
    EXPECT_TRUE(scale.Overload());
    scale.SetLoad(std::numeric_limits<Mass>::min(), t0);
    EXPECT_TRUE(scale.Underload());
    // The lower end is held as well, at a million kilograms below zero.
    EXPECT_EQ(scale.Shown().Text(), "-1000000.000");
    EXPECT_EQ(scale.ZeroLimit(), Scale::Limit::Below);
}

TEST(Motion, AChangeBeyondTheBandMovesTheScaleForTheSettlingTime) {
    struct Caso {
        const char* from;
        const char* to;
        std::chrono::milliseconds settles;  // 0: never moves
    };
    const Caso casos[] = {
        {"0", "0.001", 0ms},      {"0", "0.002", 1500ms},   {"5", "4.998", 1500ms},
        {"0", "1.000", 1500ms},   {"0", "1.001", 2000ms},   {"14", "0", 2000ms},
        {"1.234", "1.234", 0ms},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        Scale scale;
        // Set an hour earlier, so that the settling of this first load is over before the change
        // under test.
        scale.SetLoad(Kg(c.from), t0 - 1h);
        scale.SetLoad(Kg(c.to), t0);
        // One division of 1 g is the band itself, so 0 to 0.001 kg doesn't move the scale, while
        // 0.002 kg does.
        if (c.settles == 0ms) {
            EXPECT_FALSE(scale.InMotion(t0));
            continue;
        }
        EXPECT_TRUE(scale.InMotion(t0));
        // A change of up to 1000 divisions settles in 1500 ms and a larger one in 2000 ms: 1.000
        // kg is still the short time, 1.001 kg the long one. At the end instant itself the scale
        // is stable.
        EXPECT_TRUE(scale.InMotion(t0 + c.settles - 1ms));
        EXPECT_FALSE(scale.InMotion(t0 + c.settles));
        EXPECT_EQ(scale.StableFrom(t0), t0 + c.settles);
    }
}

TEST(Motion, ForcedModesOverrideSettlingAndAutoResumesIt) {
    Scale scale;
    EXPECT_FALSE(scale.InMotion(t0));
    scale.SetMotion(MotionMode::On);
    EXPECT_TRUE(scale.InMotion(t0 + 1h));
    // Forced motion has no end, so there is no instant to give and the optional is empty.
    EXPECT_FALSE(scale.StableFrom(t0));
    // The change is remembered although motion is forced: 3 kg is 3000 divisions, so the 2 s from
    // t0 apply once Auto is back.
    scale.SetLoad(Kg("3"), t0);
    scale.SetMotion(MotionMode::Off);
    EXPECT_FALSE(scale.InMotion(t0));
    EXPECT_EQ(scale.StableFrom(t0), t0);
    scale.SetMotion(MotionMode::Auto);
    EXPECT_TRUE(scale.InMotion(t0 + 1s));
    EXPECT_FALSE(scale.InMotion(t0 + 2s));
}

// The count is the net divided by the piece weight, with halves rounded away from zero: 1234.55 g
// over 0.1 g is 12345.5, so 12346.
TEST(Counting, PiecesAreTheNetOverThePieceWeightToTheNearestWholePiece) {
    const struct {
        const char* piece;  // grams
        const char* load;   // grams
        const char* tare;   // grams, or none
        std::int64_t pieces;
    } cases[] = {
        {"0.1", "1234.5", nullptr, 12345},   {"0.1", "1234.54", nullptr, 12345},
        {"0.1", "1234.55", nullptr, 12346},  // half a piece: up
        {"0.1", "0", "1234.5", -12345},      // every piece taken off a tared container
        {"2", "0", "5", -3},                 // -2.5: away from zero, as the weight rounds
        {"2", "0.9", "1.7", 0},              // -0.4 of a piece is none, not minus none
        {"0.81", "0.8", nullptr, 1},         // a piece slightly light still counts
        {"1500", "3000", nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.piece) + " g, " + c.load + " g");
        Scale scale(SettingsIn(Unit::g, "3200", {1, 2}));
        scale.SetPieceWeight(*ParseMass(c.piece, Unit::g));
        if (c.tare) {
            // The tare is taken from a load, which the case's own load then replaces: 0 g after a
            // tare of 5 g is a net of -5 g, or -2.5 pieces of 2 g.
            scale.SetLoad(*ParseMass(c.tare, Unit::g), t0);
            ASSERT_TRUE(scale.TakeTare());
        }
        scale.SetLoad(*ParseMass(c.load, Unit::g), t0);
        EXPECT_TRUE(scale.Counting());
        // The second value is the number of decimals; a count of pieces has none.
        EXPECT_EQ(scale.Pieces(), (Reading{c.pieces, 0}));
    }
}

TEST(Counting, AScaleCountsFromItsSettingsAndWeighsAgainWithoutAPieceWeight) {
    ScaleSettings settings = SettingsIn(Unit::g, "3200", {1, 2});
    settings.pieceWeight = *ParseMass("0.5", Unit::g);
    Scale scale(settings);
    scale.SetLoad(*ParseMass("10", Unit::g), t0);
    // 10 g over 0.5 g is 20, with the piece weight coming from the settings alone.
    EXPECT_EQ(scale.Pieces().counts, 20);
    // The unit shown changes the weight's text, not the count.
    scale.SetUnit(Unit::gn);
    EXPECT_EQ(scale.Pieces().counts, 20);
    scale.SetPieceWeight(std::nullopt);
    EXPECT_FALSE(scale.Counting());
    // Asking for pieces without a piece weight is allowed and gives 0.
    EXPECT_EQ(scale.Pieces().counts, 0);

    // The heavier one is a single division of 0.01 g above the 3200 g capacity.
    for (const char* wrong : {"0", "3200.01"}) {
        settings.pieceWeight = *ParseMass(wrong, Unit::g);
        EXPECT_EQ(settings.Problem(), "a piece must weigh more than 0 and at most the capacity") << wrong;
    }
}

TEST(Operations, TareRemoveTheLoadZeroAndPowerUp) {
    Scale scale(SettingsIn(Unit::g, "1000", {1, 2}));
    const auto g = [](const char* text) { return *ParseMass(text, Unit::g); };
    scale.SetLoad(g("100"), t0);
    ASSERT_TRUE(scale.TakeTare());
    EXPECT_TRUE(scale.TareActive());
    EXPECT_EQ(scale.TareReading().Text(), "100.00");
    EXPECT_EQ(scale.Shown().Text(), "0.00");
    scale.SetLoad(g("250.5"), t0);
    // The tare of 100 g stays while the load changes: the net is 250.50 less 100.00, and the gross
    // below is not reduced by it.
    EXPECT_EQ(scale.Shown().Text(), "150.50");
    EXPECT_EQ(scale.GrossReading().Text(), "250.50");
    scale.SetLoad(0, t0);
    EXPECT_EQ(scale.Shown().Text(), "-100.00");
    EXPECT_FALSE(scale.Underload());  // the gross is zero: a negative net is a valid reading

    // A zero clears the tare.
    ASSERT_TRUE(scale.Zero());
    EXPECT_FALSE(scale.TareActive());
    EXPECT_EQ(scale.Shown().Text(), "0.00");

    // Tare limits: none on a negative gross or above capacity; a preset within them.
    scale.SetLoad(g("1000.01"), t0);
    EXPECT_EQ(scale.TareLimit(), Scale::Limit::Above);
    EXPECT_FALSE(scale.TakeTare());
    // PresetLimit only judges the weight given; the tare is not set until PresetTare.
    EXPECT_EQ(scale.PresetLimit(g("-1")), Scale::Limit::Below);
    // The preset itself is held against the limits, not the load, so it works although the load is
    // above capacity: 1000.01 less 40 is 960.01.
    EXPECT_TRUE(scale.PresetTare(g("40")));
    EXPECT_EQ(scale.Shown().Text(), "960.01");
    scale.ClearTare();
    EXPECT_EQ(scale.Shown().Text(), "1000.01");

    // After power-up the zero is not yet captured; the first zero captures it.
    scale.SetLoad(g("5"), t0);
    scale.PowerUp();
    EXPECT_FALSE(scale.PowerUpZeroDone());
    EXPECT_EQ(scale.GrossReading().Text(), "5.00");
    // 5 g is within 1.9 % of 1000 g, which is 19 g, so this zero is accepted and becomes the
    // centre of the range from here on.
    ASSERT_TRUE(scale.Zero());
    EXPECT_TRUE(scale.PowerUpZeroDone());
    EXPECT_EQ(scale.GrossReading().Text(), "0.00");
    // The zero range is measured from that power-up zero, not from the last zero.
    scale.SetLoad(g("24"), t0);
    // 24 g is exactly 19 g from the power-up zero of 5 g, the last point that can be zeroed.
    ASSERT_TRUE(scale.Zero());
    scale.SetLoad(g("24.1"), t0);
    // 24.1 g is only 0.1 g from the last zero but 19.1 g from the power-up zero. Without that
    // fixed centre, repeated zeros could creep up the whole range.
    EXPECT_EQ(scale.ZeroLimit(), Scale::Limit::Above);
}

}  // namespace
