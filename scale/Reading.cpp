/*
 * Writes integer counts as decimal text by placing a point among the digits, with no rounding.
 */
#include "Reading.h"

std::string Reading::Digits() const {
    // Negating as unsigned keeps even the lowest int64 value defined.
    const std::uint64_t magnitude =
        counts < 0 ? 0 - static_cast<std::uint64_t>(counts) : static_cast<std::uint64_t>(counts);
    std::string digits = std::to_string(magnitude);
    // Leaves a digit before the point: 5 with three decimals becomes "0005", then "0.005".
    const std::size_t least = static_cast<std::size_t>(decimals) + 1;
    if (digits.size() < least) digits.insert(0, least - digits.size(), '0');
    return digits;
}

std::string Reading::Text() const {
    std::string text = Digits();
    if (decimals > 0) text.insert(text.size() - static_cast<std::size_t>(decimals), 1, '.');
    if (counts < 0) text.insert(0, 1, '-');
    return text;
}
