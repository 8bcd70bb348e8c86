#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a price-computing scale holds of the goods it weighs and what it
// last told the till, for whoever shows the scale.
struct ArticleView {
    std::optional<long long> unitPrice;  // minor units per kilogram; none until a till sends one
    long long tareGrams = 0;
    std::string text;
    // For the net on the platter now; none when no price can be computed.
    std::optional<long long> toPay;
    int currencyDecimals = 2;
    // The status of the last request, its meaning, and why the last result
    // request was refused (empty when it wasn't).
    std::string status;
    std::string statusMeaning;
    std::string refusal;
    // The till's software check: empty when the protocol has none, else
    // "accepted", "due", "asked", "awaiting verdict" or "refused".
    std::string softwareCheck;
    bool polynomialSet = false;
    // The till's checksums of its last answer, unscrambled, to hold against
    // its certified values.
    std::vector<std::uint16_t> checksums;
};
