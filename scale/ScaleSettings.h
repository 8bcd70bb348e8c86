#pragma once

#include "Division.h"
#include "Unit.h"

#include <chrono>
#include <optional>
#include <string>

// What a scale is built and adjusted as. The defaults are the scale the
// window stands in for: 15 kg by 1 g, shown in kilograms.
struct ScaleSettings {
    // The unit capacity and division are given in; the scale starts in it.
    Unit unit = Unit::kg;
    Mass capacity = 15 * NanogramsPer(Unit::kg);
    Division division{1, 3};
    // A counting scale's piece weight: the scale starts counting pieces of it.
    std::optional<Mass> pieceWeight;

    // Overload: gross above capacity + this many d.
    int overloadDivisions = 9;
    // Underload: gross below minus this many d. No source gives the limit.
    int underloadDivisions = 20;
    // Centre of zero: |gross| at most this many hundredths of d.
    int centreOfZeroHundredths = 25;
    // A zero command works within ± this many tenths of a percent of
    // capacity around the power-up zero.
    int zeroRangeTenthsOfPercent = 19;

    // A change of the load by more than this many d puts the scale in motion.
    int motionBandDivisions = 1;
    // How long it then takes to settle: the short time for changes up to
    // `largeChangeDivisions`, the long one above.
    std::chrono::milliseconds settleTime{1500};
    std::chrono::milliseconds settleTimeLarge{2000};
    int largeChangeDivisions = 1000;

    // How long commands that wait for stability wait. No source gives it.
    std::chrono::milliseconds stabilityTimeout{3000};

    // What is wrong with these settings, or empty when a scale can use them.
    std::string Problem() const;
};
