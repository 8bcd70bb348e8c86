#include "WeightText.h"

std::optional<int> ParseKilograms(std::string_view text, int maxGrams) {
    std::size_t i = 0;
    long grams = 0;
    std::size_t wholeDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++wholeDigits) {
        grams = grams * 10 + (text[i] - '0');
        if (grams > maxGrams) return std::nullopt;  // also keeps long digit runs from overflowing
    }
    if (wholeDigits == 0) return std::nullopt;
    grams *= 1000;
    if (i < text.size()) {
        if (text[i] != '.' && text[i] != ',') return std::nullopt;
        ++i;
        const std::size_t decimals = text.size() - i;
        if (decimals < 1 || decimals > 3) return std::nullopt;
        long scale = 100;
        for (; i < text.size(); ++i, scale /= 10) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            grams += (text[i] - '0') * scale;
        }
    }
    if (grams > maxGrams) return std::nullopt;
    return static_cast<int>(grams);
}

std::string KilogramsText(int grams) {
    std::string decimals = std::to_string(grams % 1000);
    decimals.insert(0, 3 - decimals.size(), '0');
    return std::to_string(grams / 1000) + "." + decimals;
}

std::string SignedKilogramsText(long long grams) {
    const std::string text = KilogramsText(static_cast<int>(grams < 0 ? -grams : grams));
    return grams < 0 ? "-" + text : text;
}

std::string LoadRange(int maxGrams) {
    return "0 to " + KilogramsText(maxGrams) + " kg, at most three decimals, '.' or ','";
}
