// One change of the scale: every part of it or none, and refusals that say
// what the scale's settings allow.
#include "Grams.h"
#include "ScaleState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;

// Applies one ScaleChange at a time to a ScaleState that starts with 2.000 kg under a 15.000 kg
// limit, and checks the Outcome and the state behind it. A change is judged as a whole: a refusal
// must leave load, unit, motion, tare, separator and limit as they were. When it is accepted, the
// limit counts before the load, and the load before the zero, whatever order the fields were set
// in.
const Scale::TimePoint t0 = Scale::TimePoint{} + 1h;
const LoadLimit window{GramsMass(15000), "dollar"};

// Starts from an empty change, so a part that the callback leaves alone is not asked for.
ScaleChange Making(const std::function<void(ScaleChange&)>& set) {
    ScaleChange change;
    set(change);
    return change;
}

// Each case joins a part that could be refused with others that would pass alone, except the last,
// whose separator stands by itself.
TEST(ScaleState, ARefusedPartLeavesEveryOtherPartUndone) {
    const struct {
        const char* name;
        ScaleChange change;
        const char* error;
    } cases[] = {
        {"load beyond the range",
         Making([](ScaleChange& c) {
             // The unit is fine by itself; the load is one gram over, so the unit must stay kg.
             c.unit = Unit::g;
             c.load = GramsMass(15001);
         }),
         "the load 15.001 kg is beyond dollar's 0 to 15.000 kg, at most three decimals, '.' or ','; "
         "set a lighter load first"},
        {"a narrower range under the load already there",
         Making([](ScaleChange& c) {
             c.separator = ',';
             // No load is asked for here: the new limit is held against the 2.000 kg already on
             // the scale, and the refusal names the new owner.
             c.limit = LoadLimit{GramsMass(1000), "toledo"};
         }),
         "the load 2.000 kg is beyond toledo's 0 to 1.000 kg, at most three decimals, '.' or ','; "
         "set a lighter load first"},
        {"a zero far from the power-up zero",
         Making([](ScaleChange& c) {
             c.motion = MotionMode::On;
             // 1.9 % of the 15 kg capacity is 0.285 kg, far less than the 2.000 kg to be zeroed.
             c.zero = true;
         }),
         "can't zero 2.000 kg: a zero works within 1.9 % of capacity around the power-up zero"},
        {"a tare of more than the capacity",
         Making([](ScaleChange& c) {
             c.separator = ',';
             // The wider limit lets the 16 kg load through, so the refusal comes from the tare,
             // which the 15 kg capacity still bounds.
             c.limit = LoadLimit{GramsMass(30000), "sics"};
             c.load = GramsMass(16000);
             c.tare = ScaleChange::Tare::Take;
         }),
         "can't tare a gross of 16.000 kg: a tare is 0 to 15.000 kg"},
        {"a preset beyond the capacity",
         Making([](ScaleChange& c) {
             c.load = GramsMass(1);
             c.tare = ScaleChange::Tare::Preset;
             c.presetTare = GramsMass(15001);
         }),
         "tare must be true, false or a weight of 0 to 15.000 kg, at most three decimals, '.' or ','"},
        {"no separator the text knows",
         Making([](ScaleChange& c) { c.separator = ';'; }),
         "separator must be \"point\" or \"comma\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, so that nothing a case changed can reach the next.
        ScaleState state({}, window, GramsMass(2000));
        const Outcome outcome = state.Apply(c.change, t0);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(state.Instrument().Load(), GramsMass(2000));
        EXPECT_EQ(state.Instrument().CurrentUnit(), Unit::kg);
        EXPECT_EQ(state.Instrument().Motion(), MotionMode::Auto);
        EXPECT_FALSE(state.Instrument().TareActive());
        EXPECT_EQ(state.Separator(), '.');
        EXPECT_EQ(state.Limit().owner, "dollar");
        // A refused load must not start the settling time either.
        EXPECT_FALSE(state.Instrument().InMotion(t0));
    }
}

TEST(ScaleState, PartsApplyInTheOrderThatGivesThemTheirMeaning) {
    ScaleState state({}, window, GramsMass(2000));
    // A wider range first, then the load within it; a zero clears the old tare.
    ASSERT_TRUE(state.Apply(Making([](ScaleChange& c) { c.tare = ScaleChange::Tare::Take; }), t0).ok);
    const Outcome outcome = state.Apply(Making([](ScaleChange& c) {
                                            c.limit = LoadLimit{GramsMass(30000), "sics"};
                                            c.load = GramsMass(20);
                                            // Shows the order: the 2.000 kg there before would be
                                            // refused as a zero, while the new 20 g lies within
                                            // 0.285 kg.
                                            c.zero = true;
                                        }),
                                        t0);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(state.Instrument().ZeroReference(), GramsMass(20));
    EXPECT_FALSE(state.Instrument().TareActive());
    EXPECT_EQ(state.Limit().owner, "sics");
    // A load set in a change starts the settling time; the power-up load doesn't.
    EXPECT_TRUE(state.Instrument().InMotion(t0));
}

TEST(ScaleState, ARefusedZeroGivesTheZeroRangeItWasSetTo) {
    const struct {
        int permille;
        const char* range;
    } cases[] = {{19, "1.9"}, {20, "2.0"}, {5, "0.5"}, {100, "10.0"}, {0, "0.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.permille);
        ScaleSettings settings;
        settings.zeroRangeTenthsOfPercent = c.permille;
        // Even the widest case, 10.0 % of 15 kg, reaches only 1.5 kg, so 2.000 kg is refused each
        // time and the text can be compared.
        ScaleState state(settings, window, GramsMass(2000));
        const Outcome outcome = state.Apply(Making([](ScaleChange& z) { z.zero = true; }), t0);
        EXPECT_EQ(outcome.error, std::string("can't zero 2.000 kg: a zero works within ") + c.range +
                                     " % of capacity around the power-up zero");
    }
}

}  // namespace
