#pragma once

#include <optional>
#include <string_view>

// A decimal with at most three decimals, as whole thousandths: "12" is
// 12000, "1.5" 1500, "0.250" 250. Digits, then a point (or a comma when
// `comma` allows it) and one to three digits; no sign, blank or exponent.
// Kilograms read so are grams, seconds milliseconds. Nothing when the text
// is none or is above `most` thousandths.
std::optional<long long> ParseThousandths(std::string_view text, long long most, bool comma = false);
