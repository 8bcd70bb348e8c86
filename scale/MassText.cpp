/*
 * Gathers the digits into one integer and counts the decimals, then converts to nanograms in a
 * single rounded division, without floating point.
 */
#include "MassText.h"

#include "Wide.h"

namespace {

constexpr int MaxDecimalsInText = 12;
constexpr Wide MaxUnits = 1'000'000;

std::optional<Mass> Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<Mass> ParseMass(std::string_view text, Unit unit, std::string* error) {
    // Error messages quote at most 40 characters, however long the input.
    const std::string shown(text.substr(0, 40));
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative || (!text.empty() && text[0] == '+')) ++i;
    Wide mantissa = 0;
    int decimals = 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                // Digits past the nanogram of the largest unit change nothing.
                if (decimals == MaxDecimalsInText) continue;
                ++decimals;
            }
            mantissa = mantissa * 10 + (c - '0');
            // Tested at each digit, so long text can't grow the mantissa without bound. The limit
            // scales with the decimals: 1000000.5 is 10000005 against 10000000 and fails.
            if (mantissa > MaxUnits * PowerOfTen(decimals))
                return Fail(error, "weight \"" + shown + "\" is beyond a million " + std::string(UnitName(unit)));
        } else {
            return Fail(error, "weight \"" + shown + "\" is not a decimal number like 1.250");
        }
    }
    // Catches empty text, a lone sign and a lone point.
    if (!digits) return Fail(error, "weight \"" + shown + "\" is not a decimal number like 1.250");
    // "1.250" in kg is 1250 × 10^12 / 10^3, or 1.25 × 10^12 nanograms.
    const Wide mass = DivideRounded(mantissa * NanogramsPer(unit), PowerOfTen(decimals));
    return static_cast<Mass>(negative ? -mass : mass);
}
