#pragma once

// The scale's division d = factor × 10^-decimals of the unit shown, with a
// factor of 1, 2 or 5.
struct Division {
    int factor = 1;
    int decimals = 3;

    static constexpr int MaxDecimals = 6;

    bool Valid() const {
        return (factor == 1 || factor == 2 || factor == 5) && decimals >= 0 && decimals <= MaxDecimals;
    }
    // Ten times finer: the extra digit of the high-resolution commands.
    Division Finer() const { return {factor, decimals + 1}; }

    friend bool operator==(const Division&, const Division&) = default;
};
