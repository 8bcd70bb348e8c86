// Noise: a flicker of whole divisions within the bound, repeatable, moving
// between updates and flagged as motion only beyond the band.
#include "Flicker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using namespace std::chrono_literals;

const auto t0 = std::chrono::steady_clock::time_point{} + 1h;

TEST(Flicker, StaysWithinTheBoundAndVisitsAllOfIt) {
    const SeededRandom random(1);
    EXPECT_EQ(FlickerAt(random, 0, 1, t0).divisions, 0);
    EXPECT_FALSE(FlickerAt(random, 0, 1, t0).unsteady);
    // The values are whole and lie within d of zero, so 2d + 1 distinct ones can only be every
    // value from -d to d: 11 of them for d = 5.
    for (const int d : {1, 2, 5}) {
        std::set<long long> seen;
        for (int i = 0; i < 2000; ++i) {
            const Flicker f = FlickerAt(random, d, 1, t0 + i * Flicker::UpdateInterval);
            ASSERT_LE(std::llabs(f.divisions), d);
            seen.insert(f.divisions);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * d + 1)) << d;
    }
}

TEST(Flicker, HoldsForOneUpdateAndFlagsMotionOnlyBeyondTheBand) {
    const SeededRandom random(2);
    int unsteady = 0;
    // Starts at 1 so that the update before the first sample is t0 itself; that makes 1999
    // samples, the upper limit below.
    for (int i = 1; i < 2000; ++i) {
        const auto at = t0 + i * Flicker::UpdateInterval;
        const Flicker now = FlickerAt(random, 2, 1, at);
        // One nanosecond short of the next update, which works only if at lies at the start of
        // one.
        const Flicker later = FlickerAt(random, 2, 1, at + Flicker::UpdateInterval - 1ns);
        EXPECT_EQ(now.divisions, later.divisions);
        const Flicker before = FlickerAt(random, 2, 1, at - Flicker::UpdateInterval);
        // With a band of 1, going from 1 to 2 is no motion, but going from -1 to 1 is.
        EXPECT_EQ(now.unsteady, std::llabs(now.divisions - before.divisions) > 1);
        unsteady += now.unsteady;
        // A band as wide as the flicker never sees motion.
        EXPECT_FALSE(FlickerAt(random, 2, 4, at).unsteady);
    }
    EXPECT_GT(unsteady, 0);
    EXPECT_LT(unsteady, 1999);
    // The second source has already served thousands of calls, so the result may depend on seed
    // and moment but not on how often it was asked.
    EXPECT_EQ(FlickerAt(SeededRandom(2), 2, 1, t0).divisions, FlickerAt(random, 2, 1, t0).divisions);
}

}  // namespace
