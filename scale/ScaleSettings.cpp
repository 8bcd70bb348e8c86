/*
 * Tests the settings one rule at a time and returns the message of the first one broken, or an
 * empty string when they hold; a Scale may be built only from settings that pass.
 */
#include "ScaleSettings.h"

#include "Scale.h"

std::string ScaleSettings::Problem() const {
    if (!division.Valid()) return "the division must be 1, 2 or 5 times 10^n, with n from -6 to 3";
    if (capacity <= 0 || capacity > Scale::HeaviestLoad) return "the capacity must be above 0 and at most a million kg";
    if (pieceWeight && (*pieceWeight <= 0 || *pieceWeight > capacity))
        return "a piece must weigh more than 0 and at most the capacity";
    if (overloadDivisions < 0 || underloadDivisions < 0 || motionBandDivisions < 0 || largeChangeDivisions < 0 ||
        centreOfZeroHundredths < 0)
        return "thresholds in divisions can't be negative";
    // Counted in tenths of a percent: 1000 is the whole capacity, the default 19 is 1.9 %.
    if (zeroRangeTenthsOfPercent < 0 || zeroRangeTenthsOfPercent > 1000)
        return "the zero range must be from 0 to 100 % of capacity";
    if (settleTime.count() < 0 || settleTimeLarge.count() < 0 || stabilityTimeout.count() < 0)
        return "times can't be negative";
    return {};
}
