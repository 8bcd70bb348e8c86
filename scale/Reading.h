#pragma once

#include <cstdint>
#include <string>

// A value as a scale shows it: `counts` of 10^-decimals of the unit shown,
// already a multiple of the division's factor.
struct Reading {
    std::int64_t counts = 0;
    int decimals = 0;

    // "-5.025", "0.000", "12345": sign, digits, point; no padding.
    std::string Text() const;
    // The same without sign and point: "5025".
    std::string Digits() const;
    bool Negative() const { return counts < 0; }

    friend bool operator==(const Reading&, const Reading&) = default;
};
