#pragma once

#include <optional>

enum class PriceRounding { HalfUp, HalfEven, Down };

// The largest price to pay record 02 can carry, in minor units.
inline constexpr long long LargestPriceToPay = 999'999;

// What `grams` (0 or more) cost at `unitPrice` minor units per kilogram,
// in minor units, rounded to the nearest one (ties as `rounding` says).
// Nothing when it is more than record 02 can carry.
std::optional<long long> PriceToPay(long long grams, long long unitPrice, PriceRounding rounding);
