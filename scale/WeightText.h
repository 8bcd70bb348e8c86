#pragma once

#include <optional>
#include <string>
#include <string_view>

// The heaviest weight the window takes, in grams: the "$" scale's range.
inline constexpr int WindowMaxGrams = 15000;

// What a weight may be, for messages.
inline constexpr const char* WeightRange = "0 to 15.000 kg, at most three decimals, '.' or ','";

// Kilograms written as text ("1.234", "1,5", "12") as whole grams, with no
// floating point on the way; nothing when malformed or above `maxGrams`.
std::optional<int> ParseKilograms(std::string_view text, int maxGrams = WindowMaxGrams);

// Grams as kilograms with three decimals and a point: 1234 gives "1.234".
std::string KilogramsText(int grams);
// The same with a minus sign for a negative weight.
std::string SignedKilogramsText(long long grams);

// What a weight may be under `maxGrams`, for messages:
// "0 to 15.000 kg, at most three decimals, '.' or ','".
std::string LoadRange(int maxGrams);
