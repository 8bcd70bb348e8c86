/*
 * Converts between kilogram texts and whole grams, in integers throughout.
 */
#include "WeightText.h"

#include "Thousandths.h"

std::optional<int> ParseKilograms(std::string_view text, int maxGrams) {
    const auto grams = ParseThousandths(text, maxGrams, true);
    if (!grams) return std::nullopt;
    return static_cast<int>(*grams);
}

std::string KilogramsText(long long grams, char separator, std::size_t wholeDigits) {
    std::string whole = std::to_string(grams / 1000);
    if (whole.size() < wholeDigits) whole.insert(0, wholeDigits - whole.size(), '0');
    // The added 1000 keeps the leading zeros: 2005 g leaves 5, which becomes "1005" and, without
    // its first digit, "005".
    return whole + separator + std::to_string(1000 + grams % 1000).substr(1);
}

std::string SignedKilogramsText(long long grams) {
    // The sign comes off first, because the remainder of a negative number is negative and would
    // spoil the decimals.
    const std::string text = KilogramsText(grams < 0 ? -grams : grams);
    return grams < 0 ? "-" + text : text;
}

std::string LoadRange(int maxGrams) {
    return "0 to " + KilogramsText(maxGrams) + " kg, at most three decimals, '.' or ','";
}
