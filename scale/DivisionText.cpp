/*
 * Joins the digits around the point and looks for the single nonzero one, whose value is the
 * factor and whose place gives the decimals.
 */
#include "DivisionText.h"

#include <string>

std::optional<Division> ParseDivision(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // Digits are needed on both sides of a point, so ".5" and "5." are refused.
    if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return std::nullopt;
    const std::string digits = std::string(whole) + std::string(fraction);
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    // One digit other than zero: the factor; its place gives the decimals.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos || digits.find_first_not_of('0', first + 1) != std::string::npos) return std::nullopt;
    // "0.005" gives 3 - 0 = 3, while "10" gives 0 - 1 = -1, which Valid refuses.
    const int decimals = static_cast<int>(first) - (static_cast<int>(whole.size()) - 1);
    const Division division{digits[first] - '0', decimals};
    if (!division.Valid()) return std::nullopt;
    return division;
}
