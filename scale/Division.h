#pragma once

// The scale's division d = factor × 10^-decimals of the unit shown, with a
// factor of 1, 2 or 5. Negative decimals are coarser than the unit: a truck
// scale's 20 kg is {2, -1}, and another unit's step may be 10 g, {1, -1}.
struct Division {
    int factor = 1;
    int decimals = 3;

    static constexpr int MaxDecimals = 6;
    static constexpr int MinDecimals = -3;

    bool Valid() const {
        return (factor == 1 || factor == 2 || factor == 5) && decimals >= MinDecimals && decimals <= MaxDecimals;
    }
    // Ten times finer: the extra digit of the high-resolution commands.
    Division Finer() const { return {factor, decimals + 1}; }

    friend bool operator==(const Division&, const Division&) = default;
};
