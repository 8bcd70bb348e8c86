/*
 * Reads the digits before the point as whole units, scales them by 1000, then adds each decimal by
 * its place value.
 */
#include "Thousandths.h"

std::optional<long long> ParseThousandths(std::string_view text, long long most, bool comma) {
    std::size_t i = 0;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > most) return std::nullopt;  // also keeps long digit runs from overflowing
    }
    if (i == 0) return std::nullopt;
    value *= 1000;
    if (i < text.size()) {
        if (text[i] != '.' && !(comma && text[i] == ',')) return std::nullopt;
        ++i;
        const std::size_t decimals = text.size() - i;
        if (decimals < 1 || decimals > 3) return std::nullopt;
        // The first decimal weighs 100, so "1.5" gives 1000 + 5 * 100 = 1500.
        long long scale = 100;
        for (; i < text.size(); ++i, scale /= 10) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value += (text[i] - '0') * scale;
        }
    }
    // The loop's check saw whole units only: with `most` 1500, "1.6" passes there and is refused
    // here.
    if (value > most) return std::nullopt;
    return value;
}
