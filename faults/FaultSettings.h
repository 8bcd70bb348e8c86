#pragma once

#include <cstdint>

// The faults and realism a scale has been told to show. The defaults are a
// perfect scale: every reply at once, whole and right.
struct FaultSettings {
    // Each outgoing string waits delayMs plus a uniform 0..jitterMs.
    int delayMs = 0;
    int jitterMs = 0;
    // Bytes leave at the line's speed, one character time apart.
    bool pace = false;
    // Probabilities, 0 to 1.
    double drop = 0;
    double garble = 0;
    double truncate = 0;
    // The next this many replies are withheld whatever `drop` says.
    std::uint64_t dropNext = 0;
    // While stable, the shown weight flickers by up to this many divisions.
    int noiseDivisions = 0;

    // Limits of what may be set: beyond them a setting is a typing error,
    // not a test.
    static constexpr int MostMs = 600'000;
    static constexpr std::uint64_t MostDropNext = 1'000'000;
    static constexpr int MostNoiseDivisions = 1000;

    bool Perfect() const { return *this == FaultSettings{}; }

    friend bool operator==(const FaultSettings&, const FaultSettings&) = default;
};
