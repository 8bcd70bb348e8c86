#pragma once

#include <cstddef>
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

// Grams (0 or more) as kilograms: the whole kilograms padded with zeros to
// at least `wholeDigits`, the separator, exactly three decimals. 1234 gives
// "1.234"; with ',' and 3 digits "001,234", as the "$" scale sends it.
std::string KilogramsText(long long grams, char separator = '.', std::size_t wholeDigits = 1);
// The same with a minus sign for a negative weight.
std::string SignedKilogramsText(long long grams);

// What a weight may be under `maxGrams`, for messages:
// "0 to 15.000 kg, at most three decimals, '.' or ','".
std::string LoadRange(int maxGrams);
