#pragma once

#include "SeededRandom.h"

#include <chrono>

// A load cell's flicker: at each display update the shown weight sits a
// whole number of divisions, up to `noiseDivisions` either way, off the
// load, and the reading counts as in motion when it moved more than the
// motion band since the update before, as the scale's own motion detection
// would see it. The same seed and moment give the same flicker.
struct Flicker {
    long long divisions = 0;
    bool unsteady = false;
    std::chrono::steady_clock::time_point until{};  // the next display update

    static constexpr std::chrono::milliseconds UpdateInterval{100};
};

Flicker FlickerAt(const SeededRandom& random, int noiseDivisions, int motionBandDivisions,
                  std::chrono::steady_clock::time_point now);
